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
#include "utf8_inline.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

yarn_lock* Output_lock = nullptr;
void (*output_failure_hook)() = nullptr;

// A lost write must not pass silently (a full disk would otherwise end in status 0). The
// process ends at once, with Output_lock still held, so no other thread writes after the failure.
[[noreturn]] static void write_failed() {
    int err = errno;
    std::fprintf(stderr, "Write error: %s\n", std::strerror(err));
    if (output_failure_hook != nullptr) output_failure_hook();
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

void output_append_slow(Job* job, const void* bytes, int32_t len) {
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
static constexpr int32_t json_byte_escape(uint8_t* p, uint8_t b) {
    const char* upper = "0123456789ABCDEF";
    p[0] = '\\';
    p[1] = 'u';
    p[2] = '0';
    p[3] = '0';
    p[4] = static_cast<uint8_t>(upper[b >> 4]);
    p[5] = static_cast<uint8_t>(upper[b & 15]);
    return 6;
}

// The JSON form of each byte inside well-formed UTF-8, padded to eight bytes so that one store
// writes any of them: the byte itself, or the escape of a control byte, quote or backslash.
struct JsonPiece {
    uint8_t bytes[7];
    uint8_t len;
};
struct JsonPieces {
    JsonPiece piece[256];
};
static constexpr JsonPieces make_json_pieces() {
    JsonPieces t{};
    for (int b = 0; b < 256; b++) {
        JsonPiece& e = t.piece[b];
        const char* two = b == '"' ? "\\\"" : b == '\\' ? "\\\\" : b == '\n' ? "\\n"
                          : b == '\r' ? "\\r" : b == '\t' ? "\\t" : nullptr;
        if (two != nullptr) {
            e.bytes[0] = uint8_t(two[0]);
            e.bytes[1] = uint8_t(two[1]);
            e.len = 2;
        } else if (b < 0x20) {
            e.len = uint8_t(json_byte_escape(e.bytes, uint8_t(b)));
        } else {
            e.bytes[0] = uint8_t(b);
            e.len = 1;
        }
    }
    return t;
}
static constexpr JsonPieces Json_pieces = make_json_pieces();

// Writes the JSON form of the ASCII byte b as one eight-byte store of its piece (the caller
// leaves room for the padding); returns the bytes that count.
static inline int32_t json_ascii(uint8_t* p, uint8_t b) {
    const JsonPiece& e = Json_pieces.piece[b];
    std::memcpy(p, &e, 8);
    return e.len;
}

// Writes the JSON form of the sequence at bytes[0] (len >= 1, bytes[0] >= 0x80): the sequence
// itself when well-formed, else each byte of what the decoder rejects, escaped by its value.
// Sets *consumed; returns the bytes written, negated when the sequence was not well-formed.
static int32_t json_sequence(uint8_t* p, const uint8_t* bytes, int32_t len, int32_t* consumed) {
    uint32_t cp = utf8_decode_inline(bytes, len, consumed);
    if (*consumed < 1) *consumed = 1;
    if (cp == 0xFFFFFFFFu) {
        int32_t k = 0;
        for (int32_t j = 0; j < *consumed; j++) k += json_byte_escape(p + k, bytes[j]);
        return -k;
    }
    std::memcpy(p, bytes, size_t(*consumed));
    return *consumed;
}

// The JSON string written through a staging buffer, for a Job buffer short of room for the
// longest form (six bytes per input byte).
static int32_t emit_json_str_staged(Job* job, const uint8_t* bytes, int32_t len) {
    uint8_t stage[4096];
    int32_t k = 0;
    int32_t valid = 1;
    stage[k++] = '"';
    int32_t i = 0;
    while (i < len) {
        // Room for the largest piece of one step: four escaped bytes of 6 each, or an
        // eight-byte store.
        if (k >= 4000) {
            output_append(job, stage, k);
            k = 0;
        }
        if (bytes[i] < 0x80) {
            k += json_ascii(stage + k, bytes[i]);
            i++;
            continue;
        }
        int32_t consumed = 0;
        int32_t n = json_sequence(stage + k, bytes + i, len - i, &consumed);
        if (n < 0) valid = 0;
        k += n < 0 ? -n : n;
        i += consumed;
    }
    stage[k++] = '"';
    output_append(job, stage, k);
    return valid;
}


int32_t emit_json_str(Job* job, const uint8_t* bytes, int32_t len) {
    if (len < 0 || job->outlen + 6 * int64_t(len) + 2 >= job->outsize)
        return emit_json_str_staged(job, bytes, len > 0 ? len : 0);
    // Room for the longest form, six bytes per byte and the quotes: written in place. An ASCII
    // byte is an eight-byte store of its piece (the room covers the padding); sixteen plain
    // ones at a time are one vector store. A byte of 0x80 or above starts a sequence for the
    // decoder, kept whole when well-formed and escaped byte by byte when not.
    uint8_t* const begin = job->out + job->outlen;
    uint8_t* p = begin;
    int32_t valid = 1;
    *p++ = '"';
    int32_t i = 0;
#ifdef __SSE2__
    const __m128i control_top = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
#endif
    while (i < len) {
#ifdef __SSE2__
        if (len - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const uint32_t high = uint32_t(_mm_movemask_epi8(v));
            // A byte below 0x20 is its own minimum with 0x1F.
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, control_top), v);
            const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi8(v, quote),
                                                 _mm_cmpeq_epi8(v, backslash));
            const uint32_t special = uint32_t(_mm_movemask_epi8(_mm_or_si128(control, escaped)));
            if ((high | special) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
                p += 16;
                i += 16;
                continue;
            }
            // The ASCII bytes before the first high one (all sixteen when there is none).
            const int32_t ascii = high == 0 ? 16 : __builtin_ctz(high);
            for (int32_t k = 0; k < ascii; k++) p += json_ascii(p, bytes[i + k]);
            i += ascii;
            if (high == 0) continue;
        }
#endif
        const uint8_t b = bytes[i];
        if (b < 0x80) {
            p += json_ascii(p, b);
            i++;
            continue;
        }
        // Well-formed two- and three-byte sequences (the letters of most scripts, and of most
        // mojibake) are copied here; anything else goes to the decoder.
        if (b >= 0xC2 && b < 0xE0 && len - i >= 2 && (bytes[i + 1] & 0xC0) == 0x80) {
            p[0] = b;
            p[1] = bytes[i + 1];
            p += 2;
            i += 2;
            continue;
        }
        if ((b & 0xF0) == 0xE0 && len - i >= 3 && (bytes[i + 1] & 0xC0) == 0x80 &&
            (bytes[i + 2] & 0xC0) == 0x80) {
            const uint32_t cp = (uint32_t(b & 0x0F) << 12) | (uint32_t(bytes[i + 1] & 0x3F) << 6) |
                                uint32_t(bytes[i + 2] & 0x3F);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                std::memcpy(p, bytes + i, 3);
                p += 3;
                i += 3;
                continue;
            }
        }
        int32_t consumed = 0;
        const int32_t n = json_sequence(p, bytes + i, len - i, &consumed);
        if (n < 0) valid = 0;
        p += n < 0 ? -n : n;
        i += consumed;
    }
    *p++ = '"';
    job->outlen += int32_t(p - begin);
    return valid;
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
