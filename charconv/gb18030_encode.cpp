// The GB18030 encoder: ASCII, the two-byte area shared with GBK, and the four-byte form.
#include <cstddef>
#include <iterator>

#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

constexpr uint32_t no_four_byte_code = 0xFFFFFFFF;

// The linear value of the four-byte code of c (c >= U+0080), from the run of gb18030_ranges that
// holds it. The runs of the 2000 edition leave gaps where the two-byte area then held Private Use
// characters that it no longer holds (U+E5E5, U+E78D to U+E796, U+E7C7 and eight more): such a
// character lies beyond the end of the run before it, and extending that run would give it the
// code of a different character, so it has no four-byte code.
uint32_t four_byte_pointer(uint32_t c) {
    const std::size_t count = std::size(gb18030_ranges);
    // Bisection for the last record whose code point is not above c; the first, U+0080, always
    // qualifies.
    std::size_t lo = 1;
    std::size_t hi = count;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (gb18030_ranges[mid].codepoint <= c) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const std::size_t i = lo - 1;
    const uint32_t offset = c - gb18030_ranges[i].codepoint;
    // The last record, U+10000, runs to U+10FFFF. The one before it (U+FFE6) is followed by the
    // unused pointers up to 189000, but only its 26 BMP characters can reach it.
    if (i + 1 < count &&
        offset >= gb18030_ranges[i + 1].pointer - gb18030_ranges[i].pointer)
        return no_four_byte_code;
    return gb18030_ranges[i].pointer + offset;
}

int32_t gb18030_code(uint32_t c, uint8_t* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    const int32_t p = cjk_direct_pointer(gb18030_encode_block, gb18030_encode_cells, gb18030_encode, c);
    if (p >= 0) return gbk_two_byte(p, bytes);
    const uint32_t m = four_byte_pointer(c);
    if (m == no_four_byte_code) return 0;
    // Bytes 0x81-0xFE, 0x30-0x39, 0x81-0xFE, 0x30-0x39: a number in the bases 126, 10, 126, 10.
    bytes[0] = static_cast<uint8_t>(m / 12600 + 0x81);
    bytes[1] = static_cast<uint8_t>(m / 1260 % 10 + 0x30);
    bytes[2] = static_cast<uint8_t>(m / 10 % 126 + 0x81);
    bytes[3] = static_cast<uint8_t>(m % 10 + 0x30);
    return 4;
}

}  // namespace

int32_t encode_gb18030(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                       int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return gb18030_code(c, bytes); });
}
