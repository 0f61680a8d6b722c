// The UTF-16 encoder body, big- or little-endian, without byte order mark. Runs of ASCII are
// widened sixteen bytes at a time; other characters are read and written inline.
#include "ascii_run.h"
#include "charconv.h"
#include "encode_internal.h"
#include "utf8_inline.h"

namespace {

void put_unit(uint8_t* p, uint32_t unit, int32_t big_endian) {
    const uint8_t hi = static_cast<uint8_t>(unit >> 8);
    const uint8_t lo = static_cast<uint8_t>(unit);
    p[0] = big_endian ? hi : lo;
    p[1] = big_endian ? lo : hi;
}

// Widens the ASCII run at in[0..len) into out while 16 input bytes and 32 output bytes remain;
// returns the input bytes taken.
int32_t widen_ascii(const uint8_t* in, int32_t len, uint8_t* out, int32_t room, int32_t big_endian) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    while (len - i >= 16 && room - 2 * i >= 32) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(v) != 0) break;
        const __m128i lo = big_endian ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
        const __m128i hi = big_endian ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), hi);
        i += 16;
    }
#else
    (void)in, (void)len, (void)out, (void)room, (void)big_endian;
#endif
    return i;
}

}  // namespace

int32_t utf16_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (in_len < 0) in_len = 0;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        if (in[i] < 0x80) {
            const int32_t k = widen_ascii(in + i, in_len - i, out + pos, out_size - pos, big_endian);
            i += k;
            pos += 2 * k;
            if (i == in_len) break;
            if (in[i] < 0x80) {
                if (out_size - pos < 2) return -1;
                put_unit(out + pos, in[i], big_endian);
                pos += 2;
                ++i;
                continue;
            }
        }
        int32_t n = 0;
        const uint32_t cp = utf8_decode_inline(in + i, in_len - i, &n);
        i += n;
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
