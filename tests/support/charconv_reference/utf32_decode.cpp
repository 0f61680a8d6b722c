// Reference copy (simple loops, kept for differential tests): UTF-32 decoding in a fixed byte order; the byte order mark is read by the frame.
#include "decode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

int32_t utf32_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (len < 4) {
        if (len > 0) *errors = 1;
        return 0;
    }
    decode_sink sink{out, out_size > 0 ? out_size : 0, 0};
    int32_t i = 0;
    for (; len - i >= 4; i += 4) {
        const uint8_t* p = in + i;
        uint32_t v = big_endian
                         ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                         : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        if (v < 0x110000 && (v < 0xD800 || v > 0xDFFF)) {
            if (!sink_put_codepoint(sink, v)) return -1;
            continue;
        }
        *errors = 1;
        uint8_t piece[32];
        int32_t n = apply_decode_strategy_utf32(strategy, v, piece);
        if (n < 0 || !sink_put(sink, piece, n)) return -1;
    }
    // One to three bytes after the last group are irregular but call no strategy: even "strict"
    // accepts them.
    if (i < len) *errors = 1;
    return sink.pos;
}

}  // namespace charconv_ref
