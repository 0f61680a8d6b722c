// The Big5 encoder: ASCII, then Big5 with the Hong Kong Supplementary Character Set.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

// Leads from 0x81, trails 0x40 to 0x7E and 0xA1 to 0xFE.
constexpr uint16_t big5_pair(int32_t p) {
    const int32_t trail = p % 157;
    return static_cast<uint16_t>((p / 157 + 0x81) | (trail + 0x40 + (trail >= 0x3F) * 0x22) << 8);
}
constexpr pointer_codes<126 * 157> big5_codes(big5_pair);

int32_t big5_code(uint32_t c, uint8_t* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    // A character held twice keeps its lower pointer, even inside the HKSCS lead bytes 0x87
    // to 0xA0.
    const int32_t p = cjk_direct_pointer(big5_encode_block, big5_encode_cells, big5_encode, c);
    if (p < 0) return 0;
    return put_pointer_code(big5_codes, big5_pair, p, bytes);
}

}  // namespace

int32_t encode_big5(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                    int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return big5_code(c, bytes); });
}
