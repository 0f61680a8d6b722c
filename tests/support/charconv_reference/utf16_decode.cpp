// Reference copy (simple loops, kept for differential tests): UTF-16 decoding in a fixed byte order; the byte order mark is read by the frame.
#include "decode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

namespace {

uint32_t unit_at(const uint8_t* p, int32_t big_endian) {
    return big_endian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

// A lone surrogate or a lone trailing byte: flag, then the UTF-16 form of the strategy.
bool put_undecodable_unit(decode_sink& sink, int32_t strategy, uint32_t unit, int32_t* errors) {
    *errors = 1;
    uint8_t piece[32];
    int32_t n = apply_decode_strategy_utf16(strategy, unit, piece);
    return n >= 0 && sink_put(sink, piece, n);
}

}  // namespace

int32_t utf16_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian) {
    *errors = 0;
    decode_sink sink{out, out_size > 0 ? out_size : 0, 0};
    int32_t i = 0;
    while (len - i >= 2) {
        uint32_t u = unit_at(in + i, big_endian);
        if (u >= 0xD800 && u <= 0xDBFF && len - i >= 4) {
            uint32_t u2 = unit_at(in + i + 2, big_endian);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                if (!sink_put_codepoint(sink, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00)))
                    return -1;
                i += 4;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF) {
            // A high surrogate without its low half takes only its own two bytes.
            if (!put_undecodable_unit(sink, strategy, u, errors)) return -1;
        } else if (!sink_put_codepoint(sink, u)) {  // U+FFFE and U+FFFF pass like any other
            return -1;
        }
        i += 2;
    }
    if (i < len && !put_undecodable_unit(sink, strategy, in[i], errors)) return -1;
    return sink.pos;
}

}  // namespace charconv_ref
