// The Job's output buffer, its flush to standard output under Output_lock, and the field encoders.
#include "output.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "charconv.h"
#include "pipeline.h"

yarn_lock* Output_lock = nullptr;

static const char hexdigits[] = "0123456789abcdef";

// A lost write must not pass silently (a full disk would otherwise end in status 0). The
// process ends at once, with Output_lock still held, so no other thread writes after the failure.
[[noreturn]] static void write_failed() {
    int err = errno;
    std::fprintf(stderr, "Write error: %s\n", std::strerror(err));
    _exit(1);
}

// Caller holds Output_lock (or is the only thread). Every block reaches the descriptor before the
// lock is given up, so blocks of different Jobs never mix inside the stdio buffer.
static void write_stdout(const void* bytes, size_t len) {
    if (len > 0 && std::fwrite(bytes, 1, len, stdout) != len) write_failed();
    if (std::fflush(stdout) != 0) write_failed();
}

void output_write(const void* bytes, int32_t len) {
    if (len <= 0) return;
    possess(Output_lock);
    write_stdout(bytes, static_cast<size_t>(len));
    release(Output_lock);
}

void output_flush(Job* job) {
    // A batch's records are written by the pipeline, in input order, never out of turn.
    if (job->outlen <= 0 || job->batch != nullptr) return;
    output_write(job->out, job->outlen);
    job->outlen = 0;
}

void output_close() {
    // ferror catches a failed write by anyone else through stdio that left nothing to flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) write_failed();
    if (std::fclose(stdout) != 0) write_failed();
}

void output_append(Job* job, const void* bytes, int32_t len) {
    if (len <= 0) return;
    if (job->outlen + len < job->outsize) {
        std::memcpy(job->out + job->outlen, bytes, static_cast<size_t>(len));
        job->outlen += len;
        return;
    }
    if (job->batch != nullptr) {
        // On the pipeline a batch's bytes go out only in input order.
        if (pipeline_make_room(job, bytes, len)) return;
        std::memcpy(job->out + job->outlen, bytes, static_cast<size_t>(len));
        job->outlen += len;
        return;
    }
    output_flush(job);
    if (len >= job->outsize) {
        output_write(bytes, len);
    } else {
        std::memcpy(job->out, bytes, static_cast<size_t>(len));
        job->outlen = len;
    }
}

void emit_hex_str(Job* job, const uint8_t* bytes, int32_t len) {
    uint8_t stage[4096];
    int32_t k = 0;
    stage[k++] = '"';
    for (int32_t i = 0; i < len; i++) {
        if (k >= 4000) {
            output_append(job, stage, k);
            k = 0;
        }
        stage[k++] = static_cast<uint8_t>(hexdigits[bytes[i] >> 4]);
        stage[k++] = static_cast<uint8_t>(hexdigits[bytes[i] & 15]);
    }
    stage[k++] = '"';
    output_append(job, stage, k);
}

// Writes \u00XX with uppercase digits, the JSON form of a byte that cannot stand as it is.
static int32_t json_byte_escape(uint8_t* p, uint8_t b) {
    static const char upper[] = "0123456789ABCDEF";
    p[0] = '\\';
    p[1] = 'u';
    p[2] = '0';
    p[3] = '0';
    p[4] = static_cast<uint8_t>(upper[b >> 4]);
    p[5] = static_cast<uint8_t>(upper[b & 15]);
    return 6;
}

void emit_json_str(Job* job, const uint8_t* bytes, int32_t len) {
    uint8_t stage[4096];
    int32_t k = 0;
    stage[k++] = '"';
    int32_t i = 0;
    while (i < len) {
        // Room for the largest piece of one step: four escaped bytes of 6 each.
        if (k >= 4000) {
            output_append(job, stage, k);
            k = 0;
        }
        uint8_t b = bytes[i];
        if (b < 0x80) {
            switch (b) {
                case '"': stage[k++] = '\\'; stage[k++] = '"'; break;
                case '\\': stage[k++] = '\\'; stage[k++] = '\\'; break;
                case '\n': stage[k++] = '\\'; stage[k++] = 'n'; break;
                case '\r': stage[k++] = '\\'; stage[k++] = 'r'; break;
                case '\t': stage[k++] = '\\'; stage[k++] = 't'; break;
                default:
                    if (b < 0x20) k += json_byte_escape(stage + k, b);
                    else stage[k++] = b;
            }
            i++;
            continue;
        }
        int32_t consumed = 0;
        uint32_t cp = charconv_utf8_decode(bytes + i, len - i, &consumed);
        if (consumed < 1) consumed = 1;
        if (cp == 0xFFFFFFFFu) {
            // Not well-formed: each byte of the rejected sequence is escaped by its value, so a
            // strict parser accepts the line (the record's output_hex keeps the exact bytes).
            for (int32_t j = 0; j < consumed; j++) k += json_byte_escape(stage + k, bytes[i + j]);
        } else {
            std::memcpy(stage + k, bytes + i, static_cast<size_t>(consumed));
            k += consumed;
        }
        i += consumed;
    }
    stage[k++] = '"';
    output_append(job, stage, k);
}

void emit_data(Job* job, const uint8_t* bytes, int32_t len, int32_t hex) {
    if (len <= 0) return;
    bool notation = false;
    if (hex) {
        for (int32_t i = 0; i < len; i++) {
            if (bytes[i] < 0x20 || bytes[i] > 0x7E || bytes[i] == ':') {
                notation = true;
                break;
            }
        }
    }
    if (!notation) {
        output_append(job, bytes, len);
        return;
    }
    // Both digits of a byte at once, in memory order.
    static const auto pairs = [] {
        std::array<uint8_t[2], 256> t{};
        for (int b = 0; b < 256; b++) t[b][0] = uint8_t(hexdigits[b >> 4]), t[b][1] = uint8_t(hexdigits[b & 15]);
        return t;
    }();
    uint8_t stage[8192];
    std::memcpy(stage, "$HEX[", 5);
    int32_t k = 5;
    for (int32_t i = 0; i < len;) {
        const int32_t n = std::min(len - i, (int32_t(sizeof stage) - 1 - k) / 2);
        uint8_t* p = stage + k;
        for (int32_t end = i + n; i < end; i++, p += 2) std::memcpy(p, pairs[bytes[i]], 2);
        k += 2 * n;
        if (i < len) {
            output_append(job, stage, k);
            k = 0;
        }
    }
    stage[k++] = ']';
    output_append(job, stage, k);
}
