// The EUC-JP encoder: ASCII, half-width katakana after 0x8E, JIS X 0208, JIS X 0212 after 0x8F.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

// A JIS X 0208 pointer's row and cell, each from 0xA1.
constexpr uint16_t euc_jp_pair(int32_t p) { return static_cast<uint16_t>((p / 94 + 0xA1) | (p % 94 + 0xA1) << 8); }
constexpr pointer_codes<94 * 94> euc_jp_codes(euc_jp_pair);

int32_t euc_jp_code(uint32_t c, uint8_t* bytes) {
    // The yen sign and the overline have no code here: EUC-JP's single bytes are plain ASCII.
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {
        bytes[0] = 0x8E;
        bytes[1] = static_cast<uint8_t>(c - 0xFEC0);
        return 2;
    }
    int32_t p = cjk_direct_pointer(jis0208_encode_block, jis0208_encode_cells, jis0208_encode, c);
    if (p >= 0) return put_pointer_code(euc_jp_codes, euc_jp_pair, p, bytes);
    p = cjk_direct_pointer(jis0212_encode_block, jis0212_encode_cells, jis0212_encode, c);
    if (p >= 0) {
        bytes[0] = 0x8F;
        bytes[1] = static_cast<uint8_t>(p / 94 + 0xA1);
        bytes[2] = static_cast<uint8_t>(p % 94 + 0xA1);
        return 3;
    }
    return 0;
}

}  // namespace

int32_t encode_euc_jp(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                      int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return euc_jp_code(c, bytes); });
}
