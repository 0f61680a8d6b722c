// EUC-JP: ASCII, JIS X 0208 (CP932's repertoire), half-width katakana after 0x8E and JIS X 0212
// after 0x8F.
#include "cjk_decode_internal.h"

namespace {

bool is_gr(uint8_t b) { return b >= 0xA1 && b <= 0xFE; }

// The code point of the character at in[i] (0 when none) and its length in *n.
uint32_t euc_jp_char(const uint8_t* in, int32_t i, int32_t len, int32_t* n) {
    const uint8_t b = in[i];
    const int32_t left = len - i;
    if (b == 0x8E) {
        *n = 2;
        const bool kana = left >= 2 && in[i + 1] >= 0xA1 && in[i + 1] <= 0xDF;
        return kana ? 0xFF61 + (in[i + 1] - 0xA1u) : 0;
    }
    if (b == 0x8F) {
        *n = 3;
        if (left < 3 || !is_gr(in[i + 1]) || !is_gr(in[i + 2])) return 0;
        const int32_t cell = (in[i + 1] - 0xA1) * 94 + (in[i + 2] - 0xA1);
        return cell < jis0212_cells ? jis0212_decode[cell] : 0;
    }
    if (is_gr(b)) {
        *n = 2;
        // Cells stay below 94 * 94, inside the table; CP932's repertoire also gives row 13 at
        // 0xADA1-0xADFC and the IBM extensions of rows 89 to 92 at 0xF9A1-0xFCFE.
        if (left < 2 || !is_gr(in[i + 1])) return 0;
        return jis0208_decode[(b - 0xA1) * 94 + (in[i + 1] - 0xA1)];
    }
    return 0;
}

}  // namespace

int32_t euc_jp_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                           int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        if (in[i] < 0x80) {
            i = cjk_copy_ascii_run(in, i, len, sink);
            if (i < 0) return -1;
            continue;
        }
        int32_t n = 1;
        const uint32_t cp = euc_jp_char(in, i, len, &n);
        if (cp != 0) {
            if (!sink_put_codepoint_fast(sink, cp)) return -1;
            i += n;
        } else {
            if (!sink_put_undecodable_byte(sink, strategy, in[i], errors)) return -1;
            ++i;
        }
    }
    return sink.pos;
}
