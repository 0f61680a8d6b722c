// Big5 with the Hong Kong Supplementary Character Set, punctuation as Windows code page 950.
#include "cjk_decode_internal.h"

namespace {

// The column of a trail byte (0x40-0x7E, 0xA1-0xFE), -1 for any other byte.
constexpr byte_offsets trail_offset = make_byte_offsets([](int b) {
    return b >= 0x40 && b <= 0x7E ? b - 0x40 : b >= 0xA1 && b <= 0xFE ? b - 0x62 : -1;
});

}  // namespace

int32_t big5_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                         int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        const uint8_t b = in[i];
        if (b < 0x80) {
            i = cjk_copy_ascii_run(in, i, len, sink);
            if (i < 0) return -1;
            continue;
        }
        if (b >= 0x81 && b <= 0xFE && i + 1 < len) {
            const int32_t column = trail_offset[in[i + 1]];
            if (column >= 0) {
                const int32_t cell = (b - 0x81) * 157 + column;
                // HKSCS cells may lie beyond the BMP and take four UTF-8 bytes.
                if (big5_decode[cell] != 0) {
                    if (!sink_put_codepoint_fast(sink, big5_decode[cell])) return -1;
                    i += 2;
                    continue;
                }
            }
        }
        if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        ++i;
    }
    return sink.pos;
}
