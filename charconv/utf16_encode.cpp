// The UTF-16 encoder body, big- or little-endian, without byte order mark. Runs of ASCII are
// widened sixteen, eight or four bytes at a time; other characters are read from one load and
// written inline.
#include <cstring>

#include "ascii_run.h"
#include "charconv.h"
#include "encode_internal.h"
#include "utf8_inline.h"

namespace {

template <bool BigEndian>
inline void put_unit(uint8_t* p, uint32_t unit) {
    p[BigEndian ? 0 : 1] = static_cast<uint8_t>(unit >> 8);
    p[BigEndian ? 1 : 0] = static_cast<uint8_t>(unit);
}

#if defined(__SSE2__)
// The low eight bytes of v as eight units.
template <bool BigEndian>
inline __m128i widen_low(__m128i v, __m128i zero) {
    return BigEndian ? _mm_unpacklo_epi8(zero, v) : _mm_unpacklo_epi8(v, zero);
}
#endif

// One character of a well-formed sequence at *p (four bytes readable, eight writable at *o),
// read from one load; four ASCII bytes are taken at once. False, with nothing taken, at an
// invalid sequence.
template <bool BigEndian>
inline bool encode_one(const uint8_t*& p, uint8_t*& o) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap32(w);
#if defined(__SSE2__)
    if ((w & 0x80808080) == 0) {
        const __m128i v = _mm_cvtsi32_si128(static_cast<int>(w));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), widen_low<BigEndian>(v, _mm_setzero_si128()));
        p += 4;
        o += 8;
        return true;
    }
#endif
    uint32_t cp;
    const int32_t n = utf8_sequence_in_word(w, &cp, true);
    if (n == 0) return false;
    p += n;
    if (cp < 0x10000) {
        put_unit<BigEndian>(o, cp);
        o += 2;
    } else {
        const uint32_t v = cp - 0x10000;
        put_unit<BigEndian>(o, 0xD800 + (v >> 10));
        put_unit<BigEndian>(o + 2, 0xDC00 + (v & 0x3FF));
        o += 4;
    }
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
int32_t encode_utf16(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        encode_common<BigEndian>(in, in_len, out, out_size, &i, &pos);
        if (i == in_len) break;
        if (in[i] < 0x80) {
#if defined(__SSE2__)
            // Sixteen, then eight ASCII bytes widened at once. Each test is all or nothing, so
            // the next position does not wait for the vector; the rest of a run goes one byte
            // at a time.
            const __m128i zero = _mm_setzero_si128();
            if (in_len - i >= 16 && out_size - pos >= 32) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                if (_mm_movemask_epi8(v) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), widen_low<BigEndian>(v, zero));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos + 16),
                                     BigEndian ? _mm_unpackhi_epi8(zero, v) : _mm_unpackhi_epi8(v, zero));
                    i += 16;
                    pos += 32;
                    continue;
                }
            }
            if (in_len - i >= 8 && out_size - pos >= 16) {
                const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
                if (_mm_movemask_epi8(v) == 0) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), widen_low<BigEndian>(v, zero));
                    i += 8;
                    pos += 16;
                    if (i == in_len) break;
                    if (in[i] >= 0x80) goto other;
                }
            }
#endif
            do {
                if (out_size - pos < 2) return -1;
                put_unit<BigEndian>(out + pos, in[i]);
                pos += 2;
                ++i;
            } while (i < in_len && in[i] < 0x80);
            continue;
        }
    other:
        int32_t n = 0;
        const uint32_t cp = utf8_decode_fast(in + i, in_len - i, &n);
        i += n;
        // Invalid sequences are skipped; every valid character has a UTF-16 form.
        if (cp == 0xFFFFFFFF) continue;
        if (cp < 0x10000) {
            if (out_size - pos < 2) return -1;
            put_unit<BigEndian>(out + pos, cp);
            pos += 2;
        } else {
            if (out_size - pos < 4) return -1;
            const uint32_t v = cp - 0x10000;
            put_unit<BigEndian>(out + pos, 0xD800 + (v >> 10));
            put_unit<BigEndian>(out + pos + 2, 0xDC00 + (v & 0x3FF));
            pos += 4;
        }
    }
    return pos;
}

}  // namespace

int32_t utf16_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (in_len < 0) in_len = 0;
    return big_endian ? encode_utf16<true>(in, in_len, out, out_size)
                      : encode_utf16<false>(in, in_len, out, out_size);
}
