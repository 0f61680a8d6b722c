// Shift_JIS as Windows code page 932: JIS X 0201 single bytes and the CP932 double-byte set.
#include "cjk_decode_internal.h"

namespace {

// The first cell of the row of a double-byte lead byte (0x81-0x9F, 0xE0-0xFC), -1 for any
// other byte.
constexpr byte_offsets lead_offset = make_byte_offsets([](int b) {
    return b >= 0x81 && b <= 0x9F ? (b - 0x81) * 188 : b >= 0xE0 && b <= 0xFC ? (b - 0xC1) * 188 : -1;
});

// The column of a trail byte (0x40-0x7E, 0x80-0xFC), -1 for any other byte.
constexpr byte_offsets trail_offset = make_byte_offsets([](int b) {
    return b >= 0x40 && b <= 0x7E ? b - 0x40 : b >= 0x80 && b <= 0xFC ? b - 0x41 : -1;
});

}  // namespace

int32_t shift_jis_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                              int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        const uint8_t b = in[i];
        if (b < 0x80) {
            // JIS X 0201 Roman: the yen sign and the overline take the places of \ and ~; the
            // bytes between them are copied as runs.
            if (b != 0x5C && b != 0x7E) {
                const int32_t k = copy_plain_run(in + i, len - i, sink.out + sink.pos, sink.size - sink.pos, 0x5C, 0x7E, 0x7E);
                if (k == 0) return -1;  // no room for the byte
                i += k;
                sink.pos += k;
                continue;
            }
            if (!sink_put_codepoint_fast(sink, b == 0x5C ? 0x00A5 : 0x203E)) return -1;
            ++i;
            continue;
        }
        if (b >= 0xA1 && b <= 0xDF) {  // half-width katakana
            if (!sink_put_codepoint_fast(sink, 0xFF61 + (b - 0xA1u))) return -1;
            ++i;
            continue;
        }
        const int32_t row = lead_offset[b];
        if (row >= 0 && i + 1 < len) {
            const int32_t column = trail_offset[in[i + 1]];
            const int32_t cell = row + column;
            // Lead bytes 0xFC with trails past 0x4B fall beyond the table.
            if (column >= 0 && cell < jis0208_cells && jis0208_decode[cell] != 0) {
                if (!sink_put_codepoint_fast(sink, jis0208_decode[cell])) return -1;
                i += 2;
                continue;
            }
        }
        // 0x80, 0xA0, 0xFD to 0xFF, or a lead byte whose pair does not decode.
        if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        ++i;
    }
    return sink.pos;
}
