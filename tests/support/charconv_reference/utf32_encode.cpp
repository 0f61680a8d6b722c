// Reference copy (simple loops, kept for differential tests): The UTF-32 encoder body, big- or little-endian, without byte order mark.
#include "charconv.h"
#include "encode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

int32_t utf32_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (in_len < 0) in_len = 0;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        int32_t n = 0;
        const uint32_t cp = charconv_utf8_decode(in + i, in_len - i, &n);
        i += n < 1 ? 1 : n;
        // Invalid sequences are skipped; every valid character has a UTF-32 form.
        if (cp == 0xFFFFFFFF) continue;
        if (out_size - pos < 4) return -1;
        for (int32_t k = 0; k < 4; ++k) {
            const int32_t shift = big_endian ? 24 - 8 * k : 8 * k;
            out[pos + k] = static_cast<uint8_t>(cp >> shift);
        }
        pos += 4;
    }
    return pos;
}

}  // namespace charconv_ref
