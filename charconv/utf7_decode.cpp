// UTF-7 (RFC 2152) decoding: direct bytes, "+-", and base64 runs of UTF-16 code units.
#include "ascii_run.h"
#include "decode_internal.h"

// clang-format off
const int32_t b64val[128] = {
    /* 0x00 */ -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    /* 0x10 */ -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    /* 0x20 */ -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 62, -1, -1, -1, 63,
    /* 0x30 */ 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, -1, -1, -1, -1, -1, -1,
    /* 0x40 */ -1,  0,  1,  2,  3,  4,  5,  6,  7,  8,  9, 10, 11, 12, 13, 14,
    /* 0x50 */ 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, -1, -1, -1, -1, -1,
    /* 0x60 */ -1, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
    /* 0x70 */ 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, -1, -1, -1, -1, -1,
};
// clang-format on

namespace {

// The state of one base64 run. Fewer than 16 bits are ever pending between bytes, so adding 6
// never needs more than 22 bits of the buffer.
struct utf7_run {
    uint32_t bits = 0;
    int32_t count = 0;
    uint32_t high = 0;  // held high surrogate, 0 when none
};

// Takes one base64 digit; writes every completed code unit. False when a write did not fit.
bool run_take_digit(utf7_run& run, int32_t digit, decode_sink& sink, int32_t* errors) {
    run.bits = (run.bits << 6) | static_cast<uint32_t>(digit);
    run.count += 6;
    while (run.count >= 16) {
        run.count -= 16;
        uint32_t u = (run.bits >> run.count) & 0xFFFF;
        run.bits &= (1u << run.count) - 1;
        if (u >= 0xD800 && u <= 0xDBFF) {
            run.high = u;  // a new high surrogate replaces one still held
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            if (run.high != 0) {
                if (!sink_put_codepoint(sink, 0x10000 + ((run.high - 0xD800) << 10) + (u - 0xDC00)))
                    return false;
                run.high = 0;
            } else {
                *errors = 1;  // a lone low surrogate is dropped
            }
        } else {
            run.high = 0;  // a high surrogate not followed by its low half is dropped
            if (!sink_put_codepoint(sink, u)) return false;
        }
    }
    return true;
}

}  // namespace

int32_t utf7_decode(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                    int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        uint8_t c = in[i];
        if (c >= 0x80) {
            if (!sink_put_undecodable_byte(sink, strategy, c, errors)) return -1;
            ++i;
            continue;
        }
        if (c != '+') {
            // Direct bytes, also those RFC 2152 would want encoded, are taken as they are, each
            // run up to the next "+" or high-bit byte in one piece.
            const int32_t k = copy_plain_run(in + i, len - i, sink.out + sink.pos, sink.size - sink.pos, '+', '+', '+');
            if (k == 0) return -1;  // no room for the byte
            i += k;
            sink.pos += k;
            continue;
        }
        if (i + 1 == len) break;  // a final "+" produces nothing
        if (in[i + 1] == '-') {
            if (!sink_put(sink, &c, 1)) return -1;
            i += 2;
            continue;
        }
        // A base64 run. Leftover bits and a held high surrogate die with it, unchecked.
        utf7_run run;
        for (++i; i < len; ++i) {
            uint8_t d = in[i];
            if (d == '-') {
                ++i;  // the closing "-" is absorbed
                break;
            }
            if (d >= 0x80 || b64val[d] < 0) {
                // Any other end of the run is irregular; the byte is read again outside it.
                *errors = 1;
                break;
            }
            if (!run_take_digit(run, b64val[d], sink, errors)) return -1;
        }
    }
    return sink.pos;
}
