// The Job's output buffer, its flush to standard output under Output_lock, and the field encoders.
#include "output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "charconv.h"
#include "hex_kernels.h"
#include "pipeline.h"

yarn_lock* Output_lock = nullptr;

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

int64_t output_write_pieces(uint8_t* const* pieces, const int32_t* lens, int32_t count) {
    int64_t total = 0;
    possess(Output_lock);
    // With stdio's buffer empty (every block is flushed), the pieces may bypass it.
    if (std::fflush(stdout) != 0) write_failed();
    int32_t at = 0;
    while (at < count) {
        iovec iov[64];
        int n = 0;
        for (; at < count && n < 64; at++) {
            if (lens[at] <= 0) continue;
            iov[n].iov_base = pieces[at];
            iov[n].iov_len = size_t(lens[at]);
            total += lens[at];
            n++;
        }
        iovec* next = iov;
        while (n > 0) {
            ssize_t w = writev(STDOUT_FILENO, next, n);
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) write_failed();
            // Past the pieces written whole, into the one written in part.
            while (n > 0 && size_t(w) >= next->iov_len) {
                w -= ssize_t(next->iov_len);
                next++;
                n--;
            }
            if (n > 0) {
                next->iov_base = static_cast<uint8_t*>(next->iov_base) + w;
                next->iov_len -= size_t(w);
            }
        }
    }
    release(Output_lock);
    return total;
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
        pipeline_append(job, bytes, len);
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

// Appends `open`, the bytes as hex digits and `close`, staged through a buffer on the stack.
static void emit_hex_between(Job* job, const char* open, const uint8_t* bytes, int32_t len,
                             uint8_t close) {
    uint8_t stage[4096];
    int32_t k = int32_t(std::strlen(open));
    std::memcpy(stage, open, size_t(k));
    for (int32_t i = 0; i < len;) {
        const int32_t n = std::min(len - i, (int32_t(sizeof stage) - 1 - k) / 2);
        Hex_kernels.digits(stage + k, bytes + i, n);
        i += n;
        k += 2 * n;
        if (i < len) {
            output_append(job, stage, k);
            k = 0;
        }
    }
    stage[k++] = close;
    output_append(job, stage, k);
}

void emit_hex_str(Job* job, const uint8_t* bytes, int32_t len) {
    if (len >= 0 && job->outlen + 2 * int64_t(len) + 2 < job->outsize) {
        uint8_t* p = job->out + job->outlen;
        p[0] = '"';
        Hex_kernels.digits(p + 1, bytes, len);
        p[1 + 2 * len] = '"';
        job->outlen += 2 * len + 2;
        return;
    }
    emit_hex_between(job, "\"", bytes, len, '"');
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

// emit_data followed by the tail bytes, written straight into the Job's buffer when both fit.
static void emit_data_then(Job* job, const uint8_t* bytes, int32_t len, int32_t hex,
                           const char* tail, int32_t tail_len) {
    const bool notation = len > 0 && hex && Hex_kernels.needs_notation(bytes, len);
    const int64_t need = (notation ? 6 + 2 * int64_t(len) : int64_t(len > 0 ? len : 0)) + tail_len;
    if (job->outlen + need < job->outsize) {
        uint8_t* p = job->out + job->outlen;
        if (notation) {
            std::memcpy(p, "$HEX[", 5);
            Hex_kernels.digits(p + 5, bytes, len);
            p += 5 + 2 * len;
            *p++ = ']';
        } else if (len > 0) {
            std::memcpy(p, bytes, static_cast<size_t>(len));
            p += len;
        }
        if (tail_len > 0) std::memcpy(p, tail, static_cast<size_t>(tail_len));
        job->outlen += int32_t(need);
        return;
    }
    if (!notation) {
        output_append(job, bytes, len);
    } else {
        emit_hex_between(job, "$HEX[", bytes, len, ']');
    }
    output_append(job, tail, tail_len);
}

void emit_data(Job* job, const uint8_t* bytes, int32_t len, int32_t hex) {
    emit_data_then(job, bytes, len, hex, nullptr, 0);
}

void emit_data_line_slow(Job* job, const uint8_t* bytes, int32_t len, int32_t hex) {
    emit_data_then(job, bytes, len, hex, "\n", 1);
}
