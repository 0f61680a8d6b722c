// The EUC-KR encoder: ASCII, then Unified Hangul Code (Windows code page 949) in two bytes.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

// The extended code: leads 0x81 to 0xFE, trails 0x41 to 0xFE.
constexpr uint16_t euc_kr_pair(int32_t p) { return static_cast<uint16_t>((p / 190 + 0x81) | (p % 190 + 0x41) << 8); }
constexpr pointer_codes<126 * 190> euc_kr_codes(euc_kr_pair);

int32_t euc_kr_code(uint32_t c, uint8_t* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    const int32_t p = cjk_direct_pointer(euc_kr_encode_block, euc_kr_encode_cells, euc_kr_encode, c);
    if (p < 0) return 0;
    return put_pointer_code(euc_kr_codes, euc_kr_pair, p, bytes);
}

}  // namespace

int32_t encode_euc_kr(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                      int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return euc_kr_code(c, bytes); });
}
