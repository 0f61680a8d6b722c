// The UTF-32 encoder body, big- or little-endian, without byte order mark. Runs of ASCII are
// widened eight or four bytes at a time; other characters are read from one load and written
// inline.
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

#if defined(__SSE2__)
// Writes the eight ASCII bytes in the low half of v as eight values.
template <bool BigEndian>
inline void widen8(__m128i v, uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i units = _mm_unpacklo_epi8(v, zero);  // eight 16-bit values
    const __m128i lo = _mm_unpacklo_epi16(units, zero);
    const __m128i hi = _mm_unpackhi_epi16(units, zero);
    if (BigEndian) {
        // Each value sits in the lowest byte of its lane: move it to the highest.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_slli_epi32(lo, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_slli_epi32(hi, 24));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), hi);
    }
}
#endif

// One character of a well-formed sequence at *p (four bytes readable, 16 writable at *o), read
// from one load; four ASCII bytes are taken at once. False, with nothing taken, at an invalid
// sequence.
template <bool BigEndian>
inline bool encode_one(const uint8_t*& p, uint8_t*& o) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap32(w);
    uint32_t cp;
#if defined(__SSE2__)
    if ((w & 0x80808080) == 0) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(w)), zero), zero);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), BigEndian ? _mm_slli_epi32(v, 24) : v);
        p += 4;
        o += 16;
        return true;
    }
#endif
    const int32_t n = utf8_sequence_in_word(w, &cp, true);
    if (n == 0) return false;
    p += n;
    put_value<BigEndian>(o, cp);
    o += 4;
    return true;
}

// The characters encode_one takes, from in[*i], two per round while at least eight input bytes
// and 32 output bytes are left; stops at an invalid sequence for the general loop.
template <bool BigEndian>
inline void encode_common(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size, int32_t* i_io,
                          int32_t* pos_io) {
    if (in_len - *i_io < 8 || out_size - *pos_io < 32) return;
    const uint8_t* p = in + *i_io;
    uint8_t* o = out + *pos_io;
    const uint8_t* const p_end = in + in_len - 8;
    uint8_t* const o_end = out + out_size - 32;
    while (p <= p_end && o <= o_end) {
        if (!encode_one<BigEndian>(p, o) || !encode_one<BigEndian>(p, o)) break;
    }
    *i_io = static_cast<int32_t>(p - in);
    *pos_io = static_cast<int32_t>(o - out);
}

template <bool BigEndian>
int32_t encode_utf32(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        encode_common<BigEndian>(in, in_len, out, out_size, &i, &pos);
        if (i == in_len) break;
        if (in[i] < 0x80) {
#if defined(__SSE2__)
            // Eight ASCII bytes widened at once, all or nothing; the rest of a run one by one.
            while (in_len - i >= 8 && out_size - pos >= 32) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
                if (_mm_movemask_epi8(v) != 0) break;
                widen8<BigEndian>(v, out + pos);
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
