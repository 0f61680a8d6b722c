// UTF-32 decoding in a fixed byte order; the byte order mark is read by the frame.
#include "decode_internal.h"
#include "utf8_inline.h"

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
        if (v < 0x80) {
            if (sink.pos >= sink.size) return -1;
            sink.out[sink.pos++] = static_cast<uint8_t>(v);
            continue;
        }
        if (v < 0x110000 && (v < 0xD800 || v > 0xDFFF)) {
            const int32_t n = v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
            if (n > sink.size - sink.pos) return -1;
            utf8_encode_inline(v, sink.out + sink.pos);
            sink.pos += n;
            continue;
        }
        *errors = 1;
        if (strategy == CHARCONV_STRATEGY_LOG) {
            charconv_log_site(sink.pos, nullptr, 4, v, CHARCONV_SITE_UTF32);
            continue;
        }
        uint8_t piece[32];
        int32_t n = apply_decode_strategy_utf32(strategy, v, piece);
        if (n < 0 || !sink_put(sink, piece, n)) return -1;
    }
    // One to three bytes after the last group are irregular but call no strategy: even "strict"
    // accepts them.
    if (i < len) *errors = 1;
    return sink.pos;
}
