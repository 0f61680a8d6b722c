// Reference copy (simple loops, kept for differential tests): The UTF-16 encoder body, big- or little-endian, without byte order mark.
#include "charconv.h"
#include "encode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

namespace {

void put_unit(uint8_t* p, uint32_t unit, int32_t big_endian) {
    const uint8_t hi = static_cast<uint8_t>(unit >> 8);
    const uint8_t lo = static_cast<uint8_t>(unit);
    p[0] = big_endian ? hi : lo;
    p[1] = big_endian ? lo : hi;
}

}  // namespace

int32_t utf16_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (in_len < 0) in_len = 0;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        int32_t n = 0;
        const uint32_t cp = charconv_utf8_decode(in + i, in_len - i, &n);
        i += n < 1 ? 1 : n;
        // Invalid sequences are skipped; every valid character has a UTF-16 form.
        if (cp == 0xFFFFFFFF) continue;
        if (cp < 0x10000) {
            if (out_size - pos < 2) return -1;
            put_unit(out + pos, cp, big_endian);
            pos += 2;
        } else {
            if (out_size - pos < 4) return -1;
            const uint32_t v = cp - 0x10000;
            put_unit(out + pos, 0xD800 + (v >> 10), big_endian);
            put_unit(out + pos + 2, 0xDC00 + (v & 0x3FF), big_endian);
            pos += 4;
        }
    }
    return pos;
}

}  // namespace charconv_ref
