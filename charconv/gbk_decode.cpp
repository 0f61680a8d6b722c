// GBK (Windows code page 936 with the GB18030 two-byte table); the GB2312 entry reads the same.
#include "cjk_decode_internal.h"

int32_t gbk_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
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
            const int32_t trail = gbk_trail_offset[in[i + 1]];
            if (trail >= 0) {
                const uint32_t cp = gb18030_decode[(b - 0x81) * 190 + trail];
                if (cp != 0) {  // every cell is mapped
                    if (!sink_put_codepoint_fast(sink, cp)) return -1;
                    i += 2;
                    continue;
                }
            }
        }
        // 0x80 and 0xFF (no single-byte euro sign here), or a lead byte without a trail.
        if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        ++i;
    }
    return sink.pos;
}
