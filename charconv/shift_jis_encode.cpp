// The Shift_JIS encoder: JIS X 0201 in one byte, the CP932 double-byte set in two.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

// Lead bytes skip the katakana range 0xA0 to 0xDF, trail bytes skip 0x7F.
constexpr uint16_t shift_jis_pair(int32_t p) {
    const int32_t lead = p / 188;
    const int32_t trail = p % 188;
    return static_cast<uint16_t>((lead + 0x81 + (lead >= 31) * 0x40) | (trail + 0x40 + (trail >= 0x3F)) << 8);
}
constexpr pointer_codes<188 * 60> shift_jis_codes(shift_jis_pair);  // leads 0x81-0x9F, 0xE0-0xFC

int32_t shift_jis_code(uint32_t c, uint8_t* bytes) {
    // JIS X 0201 Roman puts the yen sign and the overline at 0x5C and 0x7E; backslash and tilde
    // keep those bytes too, so each of the two bytes stands for two characters.
    if (c == 0x00A5) {
        bytes[0] = 0x5C;
        return 1;
    }
    if (c == 0x203E) {
        bytes[0] = 0x7E;
        return 1;
    }
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    if (c >= 0xFF61 && c <= 0xFF9F) {  // half-width katakana, 0xA1 to 0xDF
        bytes[0] = static_cast<uint8_t>(c - 0xFEC0);
        return 1;
    }
    const int32_t p = cjk_direct_pointer(jis0208_encode_block, jis0208_encode_cells, jis0208_encode, c);
    if (p < 0) return 0;
    return put_pointer_code(shift_jis_codes, shift_jis_pair, p, bytes);
}

}  // namespace

int32_t encode_shift_jis(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                         int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return shift_jis_code(c, bytes); });
}
