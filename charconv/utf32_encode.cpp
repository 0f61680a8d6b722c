// The UTF-32 encoder body, big- or little-endian, without byte order mark. Runs of ASCII are
// widened eight bytes at a time; other characters are read and written inline.
#include <cstring>

#include "ascii_run.h"
#include "charconv.h"
#include "encode_internal.h"
#include "utf8_inline.h"

namespace {

template <bool BigEndian>
inline void put_value(uint8_t* p, uint32_t cp) {
    const bool swap = BigEndian == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    const uint32_t v = swap ? __builtin_bswap32(cp) : cp;
    std::memcpy(p, &v, 4);
}

template <bool BigEndian>
int32_t encode_utf32(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        if (in[i] < 0x80) {
#if defined(__SSE2__)
            // Eight ASCII bytes widened at once, all or nothing; the rest of a run one by one.
            while (in_len - i >= 8 && out_size - pos >= 32) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
                if (_mm_movemask_epi8(v) != 0) break;
                const __m128i zero = _mm_setzero_si128();
                const __m128i units = _mm_unpacklo_epi8(v, zero);  // eight 16-bit values
                const __m128i lo = _mm_unpacklo_epi16(units, zero);
                const __m128i hi = _mm_unpackhi_epi16(units, zero);
                if (BigEndian) {
                    // Each value sits in the lowest byte of its lane: move it to the highest.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_slli_epi32(lo, 24));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 16), _mm_slli_epi32(hi, 24));
                } else {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), lo);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 16), hi);
                }
                i += 8;
                pos += 32;
            }
            if (i == in_len) break;
            if (in[i] >= 0x80) continue;
#endif
            do {
                if (out_size - pos < 4) return -1;
                put_value<BigEndian>(out + pos, in[i]);
                pos += 4;
                ++i;
            } while (i < in_len && in[i] < 0x80);
            continue;
        }
        int32_t n = 0;
        const uint32_t cp = utf8_decode_fast(in + i, in_len - i, &n);
        i += n;
        // Invalid sequences are skipped; every valid character has a UTF-32 form.
        if (cp == 0xFFFFFFFF) continue;
        if (out_size - pos < 4) return -1;
        put_value<BigEndian>(out + pos, cp);
        pos += 4;
    }
    return pos;
}

}  // namespace

int32_t utf32_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (in_len < 0) in_len = 0;
    return big_endian ? encode_utf32<true>(in, in_len, out, out_size)
                      : encode_utf32<false>(in, in_len, out, out_size);
}
