// EUC-KR as Windows code page 949 (Unified Hangul Code): KS X 1001 and the extra Hangul syllables.
#include "cjk_decode_internal.h"

int32_t euc_kr_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                           int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        if (in[i] < 0x80) {
            i = cjk_copy_ascii_run(in, i, len, sink);
            if (i < 0) return -1;
            continue;
        }
        const uint8_t b = in[i];
        if (b >= 0x81 && b <= 0xFE && i + 1 < len && in[i + 1] >= 0x41 && in[i + 1] <= 0xFE) {
            // Lead byte 0xFE lies past the table; trails 0x5B-0x60 and 0x7B-0x80 hit empty cells.
            const int32_t cell = (b - 0x81) * 190 + (in[i + 1] - 0x41);
            if (cell < euc_kr_cells && euc_kr_decode[cell] != 0) {
                if (!sink_put_codepoint_fast(sink, euc_kr_decode[cell])) return -1;
                i += 2;
                continue;
            }
        }
        if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        ++i;
    }
    return sink.pos;
}
