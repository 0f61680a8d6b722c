// UTF-16 decoding in a fixed byte order; the byte order mark is read by the frame. Runs of ASCII
// units are narrowed sixteen, eight or four at a time; other units are written inline, each in
// one store.
#include <cstring>

#include "decode_internal.h"
#include "utf8_inline.h"

namespace {

template <bool BigEndian>
inline uint32_t unit_at(const uint8_t* p) {
    return BigEndian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

#if defined(__SSE2__)
// Eight units in the host's order (each unit's value in a 16-bit lane).
template <bool BigEndian>
inline __m128i load_units(const uint8_t* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return BigEndian ? _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)) : v;
}

inline bool all_ascii(__m128i units) {
    const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}
#endif

// A lone surrogate or a lone trailing byte: flag, then the UTF-16 form of the strategy.
bool put_undecodable_unit(decode_sink& sink, int32_t strategy, uint32_t unit, int32_t* errors) {
    *errors = 1;
    if (strategy == CHARCONV_STRATEGY_LOG) {
        charconv_log_site(sink.pos, nullptr, 2, unit, CHARCONV_SITE_UTF16);
        return true;
    }
    uint8_t piece[32];
    int32_t n = apply_decode_strategy_utf16(strategy, unit, piece);
    return n >= 0 && sink_put(sink, piece, n);
}

// Writes the four bytes of v at o, lowest first.
inline void store_le(uint8_t* o, uint32_t v) {
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) v = __builtin_bswap32(v);
    std::memcpy(o, &v, 4);
}

// One character at *p (eight bytes readable, eight writable at *o) written inline: four ASCII
// units at once, a BMP unit, or a surrogate pair. False, with nothing taken, at a lone
// surrogate.
template <bool BigEndian>
inline bool decode_one(const uint8_t*& p, uint8_t*& o) {
    const uint32_t u = unit_at<BigEndian>(p);
    if (u < 0x80) {
        uint64_t x;
        std::memcpy(&x, p, 8);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) x = __builtin_bswap64(x);
        // Each unit's high byte zero and its low byte below 0x80 (bytes in memory order).
        const uint64_t not_ascii = BigEndian ? UINT64_C(0x80FF80FF80FF80FF) : UINT64_C(0xFF80FF80FF80FF80);
        if ((x & not_ascii) == 0) {
            if (BigEndian) x >>= 8;
            // The low bytes of the four units, at even positions, gathered.
            x &= UINT64_C(0x00FF00FF00FF00FF);
            x = (x | (x >> 8)) & UINT64_C(0x0000FFFF0000FFFF);
            const uint32_t four = static_cast<uint32_t>(x | (x >> 16));
            if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) {
                for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>(four >> (8 * k));
            } else {
                std::memcpy(o, &four, 4);
            }
            p += 8;
            o += 4;
            return true;
        }
        *o = static_cast<uint8_t>(u);
        p += 2;
        o += 1;
        return true;
    }
    // Two or three bytes, written in one store (on a little-endian host).
    if (u < 0x800) {
        store_le(o, (0xC0 | (u >> 6)) | ((0x80 | (u & 0x3F)) << 8));
        p += 2;
        o += 2;
        return true;
    }
    if (u - 0xD800 >= 0x800) {
        store_le(o, (0xE0 | (u >> 12)) | ((0x80 | ((u >> 6) & 0x3F)) << 8) | ((0x80 | (u & 0x3F)) << 16));
        p += 2;
        o += 3;
        return true;
    }
    const uint32_t u2 = unit_at<BigEndian>(p + 2);
    if (u > 0xDBFF || u2 - 0xDC00 >= 0x400) return false;
    utf8_encode_inline(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00), o);
    p += 4;
    o += 4;
    return true;
}

// The characters decode_one takes, from in[*i], two per round while at least sixteen input bytes
// and sixteen output bytes are left; stops at a lone surrogate for the general loop.
template <bool BigEndian>
inline void decode_common(const uint8_t* in, int32_t len, uint8_t* out, int32_t size, int32_t* i_io,
                          int32_t* pos_io) {
    if (len - *i_io < 16 || size - *pos_io < 16) return;
    const uint8_t* p = in + *i_io;
    uint8_t* o = out + *pos_io;
    const uint8_t* const p_end = in + len - 16;
    uint8_t* const o_end = out + size - 16;
    while (p <= p_end && o <= o_end) {
        if (!decode_one<BigEndian>(p, o) || !decode_one<BigEndian>(p, o)) break;
    }
    *i_io = static_cast<int32_t>(p - in);
    *pos_io = static_cast<int32_t>(o - out);
}

template <bool BigEndian>
int32_t decode_utf16(const uint8_t* in, int32_t len, uint8_t* out, int32_t size, int32_t strategy,
                     int32_t* errors) {
    int32_t pos = 0;
    int32_t i = 0;
    while (len - i >= 2) {
        decode_common<BigEndian>(in, len, out, size, &i, &pos);
        if (len - i < 2) break;
        uint32_t u = unit_at<BigEndian>(in + i);
        if (u < 0x80) {
#if defined(__SSE2__)
            // Sixteen, then eight ASCII units narrowed at once. Each test is all or nothing, so
            // the next position does not wait for the vector; the rest of a run goes one unit at
            // a time.
            if (len - i >= 32 && size - pos >= 16) {
                const __m128i a = load_units<BigEndian>(in + i);
                const __m128i b = load_units<BigEndian>(in + i + 16);
                if (all_ascii(_mm_or_si128(a, b))) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_packus_epi16(a, b));
                    i += 32;
                    pos += 16;
                    continue;
                }
            }
            if (len - i >= 16 && size - pos >= 8) {
                const __m128i a = load_units<BigEndian>(in + i);
                if (all_ascii(a)) {
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + pos), _mm_packus_epi16(a, a));
                    i += 16;
                    pos += 8;
                    if (len - i < 2) break;
                    u = unit_at<BigEndian>(in + i);
                    if (u >= 0x80) goto other;
                }
            }
#endif
            do {
                if (pos >= size) return -1;
                out[pos++] = static_cast<uint8_t>(u);
                i += 2;
            } while (len - i >= 2 && (u = unit_at<BigEndian>(in + i)) < 0x80);
            continue;
        }
    other:
        if (u < 0x800) {
            if (size - pos < 2) return -1;
            out[pos] = static_cast<uint8_t>(0xC0 | (u >> 6));
            out[pos + 1] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            pos += 2;
            i += 2;
            continue;
        }
        if (u < 0xD800 || u > 0xDFFF) {  // U+FFFE and U+FFFF pass like any other
            if (size - pos < 3) return -1;
            out[pos] = static_cast<uint8_t>(0xE0 | (u >> 12));
            out[pos + 1] = static_cast<uint8_t>(0x80 | ((u >> 6) & 0x3F));
            out[pos + 2] = static_cast<uint8_t>(0x80 | (u & 0x3F));
            pos += 3;
            i += 2;
            continue;
        }
        if (u <= 0xDBFF && len - i >= 4) {
            const uint32_t u2 = unit_at<BigEndian>(in + i + 2);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                if (size - pos < 4) return -1;
                utf8_encode_inline(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00), out + pos);
                pos += 4;
                i += 4;
                continue;
            }
        }
        // A high surrogate without its low half takes only its own two bytes.
        decode_sink sink{out, size, pos};
        if (!put_undecodable_unit(sink, strategy, u, errors)) return -1;
        pos = sink.pos;
        i += 2;
    }
    if (i < len) {
        decode_sink sink{out, size, pos};
        if (!put_undecodable_unit(sink, strategy, in[i], errors)) return -1;
        pos = sink.pos;
    }
    return pos;
}

}  // namespace

int32_t utf16_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian) {
    *errors = 0;
    const int32_t size = out_size > 0 ? out_size : 0;
    return big_endian ? decode_utf16<true>(in, len, out, size, strategy, errors)
                      : decode_utf16<false>(in, len, out, size, strategy, errors);
}
