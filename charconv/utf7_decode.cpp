// UTF-7 (RFC 2152) decoding: direct bytes, "+-", and base64 runs of UTF-16 code units.
#include "ascii_run.h"
#include "decode_internal.h"

namespace {

// The value of each base64 digit (RFC 2152 uses the standard alphabet) by byte, -1 for a byte
// that is not one ("=" and every byte above 0x7F included).
struct digit_table {
    int8_t value[256];
    constexpr digit_table() : value() {
        for (int b = 0; b < 256; ++b) value[b] = -1;
        const char* const digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int d = 0; d < 64; ++d) value[static_cast<uint8_t>(digits[d])] = static_cast<int8_t>(d);
    }
};
constexpr digit_table digits;

// Decodes the base64 run whose first digit is at in[i]: each completed UTF-16 code unit is
// written as it completes, a surrogate pair as one character. Leftover bits and a held high
// surrogate die with the run, unchecked. Returns the position after the run (after its closing
// "-", which is absorbed; at the byte that ended it otherwise, which is read again outside the
// run), or -1 when a write did not fit.
int32_t decode_run(const uint8_t* in, int32_t len, int32_t i, decode_sink& sink, int32_t* errors) {
    // Fewer than 16 bits are pending between digits, so a digit never needs more than 22 bits.
    uint32_t bits = 0;
    int32_t count = 0;
    uint32_t high = 0;  // held high surrogate, 0 when none
    uint8_t* const out = sink.out;
    const int32_t size = sink.size;
    int32_t pos = sink.pos;
    for (; i < len; ++i) {
        const int32_t digit = digits.value[in[i]];
        if (digit < 0) {
            if (in[i] == '-') {
                ++i;
            } else {
                *errors = 1;  // any other end of the run is irregular
            }
            break;
        }
        bits = (bits << 6) | static_cast<uint32_t>(digit);
        count += 6;
        if (count < 16) continue;  // one digit completes at most one unit
        count -= 16;
        const uint32_t u = (bits >> count) & 0xFFFF;
        uint32_t cp;
        if (u - 0xD800 >= 0x800) {
            high = 0;  // a high surrogate not followed by its low half is dropped
            cp = u;
        } else if (u < 0xDC00) {
            high = u;  // a new high surrogate replaces one still held
            continue;
        } else if (high != 0) {
            cp = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00);
            high = 0;
        } else {
            *errors = 1;  // a lone low surrogate is dropped
            continue;
        }
        if (size - pos >= 4) {
            pos += put_codepoint_roomy(out + pos, cp);
        } else {
            sink.pos = pos;
            if (!sink_put_codepoint(sink, cp)) return -1;
            pos = sink.pos;
        }
    }
    sink.pos = pos;
    return i;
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
        i = decode_run(in, len, i + 1, sink, errors);
        if (i < 0) return -1;
    }
    return sink.pos;
}
