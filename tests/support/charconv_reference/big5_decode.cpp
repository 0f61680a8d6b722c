// Reference copy (simple loops, kept for differential tests): Big5 with the Hong Kong Supplementary Character Set, punctuation as Windows code page 950.
#include "cjk_decode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

int32_t big5_decode_body(const uint8_t* in, int32_t len, decode_sink& sink, int32_t strategy,
                         int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        i = cjk_copy_ascii_run(in, i, len, sink);
        if (i < 0) return -1;
        if (i == len) break;
        const uint8_t b = in[i];
        if (b >= 0x81 && b <= 0xFE && i + 1 < len) {
            const uint8_t t = in[i + 1];
            if ((t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE)) {
                const int32_t cell = (b - 0x81) * 157 + t - (t <= 0x7E ? 0x40 : 0x62);
                // HKSCS cells may lie beyond the BMP and take four UTF-8 bytes.
                if (big5_decode[cell] != 0) {
                    if (!sink_put_codepoint(sink, big5_decode[cell])) return -1;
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

}  // namespace charconv_ref
