// The EUC-KR encoder: ASCII, then Unified Hangul Code (Windows code page 949) in two bytes.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

int32_t euc_kr_code(uint32_t c, uint8_t* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    // The extended code: leads 0x81 to 0xFE, trails 0x41 to 0xFE.
    const int32_t p = cjk_direct_pointer(euc_kr_encode_block, euc_kr_encode_cells, euc_kr_encode, c);
    if (p < 0) return 0;
    bytes[0] = static_cast<uint8_t>(p / 190 + 0x81);
    bytes[1] = static_cast<uint8_t>(p % 190 + 0x41);
    return 2;
}

}  // namespace

int32_t encode_euc_kr(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                      int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return euc_kr_code(c, bytes); });
}
