// Reference copy (simple loops, kept for differential tests): Shift_JIS as Windows code page 932: JIS X 0201 single bytes and the CP932 double-byte set.
#include "cjk_decode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

int32_t shift_jis_decode_body(const uint8_t* in, int32_t len, decode_sink& sink, int32_t strategy,
                              int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        const uint8_t b = in[i];
        if (b < 0x80) {
            // JIS X 0201 Roman: the yen sign and the overline take the places of \ and ~.
            const uint32_t cp = b == 0x5C ? 0x00A5 : b == 0x7E ? 0x203E : b;
            if (!sink_put_codepoint(sink, cp)) return -1;
            ++i;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
            if (!sink_put_codepoint(sink, 0xFF61 + (b - 0xA1u))) return -1;
            ++i;
            continue;
        }
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
            if (i + 1 < len) {
                const uint8_t t = in[i + 1];
                if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
                    const int32_t cell =
                        (b - (b <= 0x9F ? 0x81 : 0xC1)) * 188 + t - (t <= 0x7E ? 0x40 : 0x41);
                    // Lead bytes 0xFC with trails past 0x4B fall beyond the table.
                    if (cell < jis0208_cells && jis0208_decode[cell] != 0) {
                        if (!sink_put_codepoint(sink, jis0208_decode[cell])) return -1;
                        i += 2;
                        continue;
                    }
                }
            }
        }
        // 0x80, 0xA0, 0xFD to 0xFF, or a lead byte whose pair does not decode.
        if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        ++i;
    }
    return sink.pos;
}

}  // namespace charconv_ref
