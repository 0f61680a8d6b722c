// UTF-16 decoding in a fixed byte order; the byte order mark is read by the frame. Runs of ASCII
// units are narrowed eight at a time; other units are written inline.
#include "decode_internal.h"
#include "utf8_inline.h"

namespace {

uint32_t unit_at(const uint8_t* p, int32_t big_endian) {
    return big_endian ? (uint32_t{p[0]} << 8) | p[1] : (uint32_t{p[1]} << 8) | p[0];
}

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

// Narrows the run of ASCII units at in[0..len) into out while 8 units and 8 output bytes remain;
// returns the units taken.
int32_t narrow_ascii_units(const uint8_t* in, int32_t len, uint8_t* out, int32_t room,
                           int32_t big_endian) {
    int32_t units = 0;
#if defined(__SSE2__)
    const __m128i high_bits = _mm_set1_epi16(static_cast<short>(0xFF80));
    while (len - units * 2 >= 16 && room - units >= 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + units * 2));
        if (big_endian) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        const __m128i high = _mm_and_si128(v, high_bits);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) != 0xFFFF) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + units), _mm_packus_epi16(v, v));
        units += 8;
    }
#else
    (void)in, (void)len, (void)out, (void)room, (void)big_endian;
#endif
    return units;
}

}  // namespace

int32_t utf16_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian) {
    *errors = 0;
    decode_sink sink{out, out_size > 0 ? out_size : 0, 0};
    const int32_t size = sink.size;
    int32_t i = 0;
    while (len - i >= 2) {
        uint32_t u = unit_at(in + i, big_endian);
        if (u < 0x80) {
            const int32_t units = narrow_ascii_units(in + i, len - i, out + sink.pos, size - sink.pos, big_endian);
            i += units * 2;
            sink.pos += units;
            if (len - i < 2) break;
            u = unit_at(in + i, big_endian);
        }
        if (u < 0xD800 || u > 0xDFFF) {  // U+FFFE and U+FFFF pass like any other
            const int32_t n = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
            if (n > size - sink.pos) return -1;
            utf8_encode_inline(u, out + sink.pos);
            sink.pos += n;
            i += 2;
            continue;
        }
        if (u <= 0xDBFF && len - i >= 4) {
            const uint32_t u2 = unit_at(in + i + 2, big_endian);
            if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
                if (4 > size - sink.pos) return -1;
                utf8_encode_inline(0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00), out + sink.pos);
                sink.pos += 4;
                i += 4;
                continue;
            }
        }
        // A high surrogate without its low half takes only its own two bytes.
        if (!put_undecodable_unit(sink, strategy, u, errors)) return -1;
        i += 2;
    }
    if (i < len && !put_undecodable_unit(sink, strategy, in[i], errors)) return -1;
    return sink.pos;
}
