// GB18030: GBK's two-byte area plus the four-byte form for the rest of Unicode.
#include "cjk_decode_internal.h"

uint32_t gb18030_four_byte_codepoint(uint32_t value) {
    // The last record whose pointer is not above the value; the first record has pointer 0.
    int32_t lo = 0;
    int32_t hi = gb18030_range_count - 1;
    while (lo < hi) {
        const int32_t mid = (lo + hi + 1) / 2;
        if (gb18030_ranges[mid].pointer <= value) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    const gb18030_range& r = gb18030_ranges[lo];
    const uint32_t cp = r.codepoint + (value - r.pointer);
    // The BMP runs stop at U+FFFF (value 39419); values 39420 to 188999 and those past U+10FFFF
    // map to nothing.
    if (cp >= 0x110000) return 0;
    if (lo != gb18030_range_count - 1 && cp > 0xFFFF) return 0;
    return cp;
}

namespace {

bool is_digit(uint8_t b) { return b >= 0x30 && b <= 0x39; }

}  // namespace

int32_t gb18030_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                            int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        if (in[i] < 0x80) {
            i = cjk_copy_ascii_run(in, i, len, sink);
            if (i < 0) return -1;
            continue;
        }
        const uint8_t b = in[i];
        uint32_t cp = 0;
        int32_t n = 0;
        if (b >= 0x81 && b <= 0xFE && i + 1 < len) {
            // The two-byte form, as GBK, first: it is the common one. A digit (never a trail
            // byte) starts the four-byte form, which fails when fewer than four bytes are left.
            const int32_t trail = gbk_trail_offset[in[i + 1]];
            if (trail >= 0) {
                cp = gb18030_decode[(b - 0x81) * 190 + trail];
                n = 2;
            } else if (len - i >= 4 && is_digit(in[i + 1])) {
                const uint8_t b2 = in[i + 2];
                const uint8_t b3 = in[i + 3];
                if (b2 >= 0x81 && b2 <= 0xFE && is_digit(b3)) {
                    const uint32_t value = ((b - 0x81u) * 10 + (in[i + 1] - 0x30u)) * 1260 +
                                           (b2 - 0x81u) * 10 + (b3 - 0x30u);
                    cp = gb18030_four_byte_codepoint(value);
                    n = 4;
                }
            }
        }
        if (cp != 0) {
            if (!sink_put_codepoint_fast(sink, cp)) return -1;
            i += n;
        } else {
            // 0x80, 0xFF, or a lead byte whose sequence does not decode: only the lead byte
            // goes, and a digit after it is then read as ASCII.
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
            ++i;
        }
    }
    return sink.pos;
}
