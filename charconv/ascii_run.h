// Runs of ASCII bytes found and copied a vector (SSE2) or a machine word at a time.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Copies the ASCII run at the start of in[0..n) into out, as far as `room` output bytes allow.
// Returns the bytes copied: the whole run, or less when the room ran out first (the caller sees a
// byte below 0x80 at the returned position then). Sixteen and eight bytes are tested and copied
// at once, all or nothing, so that the next position never waits for a vector; the end of the run
// is found one byte at a time.
inline int32_t copy_ascii_run(const uint8_t* in, int32_t n, uint8_t* out, int32_t room) {
    const int32_t limit = n < room ? n : room;
    int32_t i = 0;
#if defined(__SSE2__)
    for (; limit - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(v) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    if (limit - i >= 8) {
        uint64_t w;
        std::memcpy(&w, in + i, 8);
        if ((w & UINT64_C(0x8080808080808080)) == 0) {
            std::memcpy(out + i, &w, 8);
            i += 8;
        }
    }
    for (; i < limit && in[i] < 0x80; ++i) out[i] = in[i];
    return i;
}

// As copy_ascii_run, but the run also ends at any of the bytes s1, s2 and s3 (below 0x80): for
// sets where a few ASCII bytes mean something else (Shift_JIS's yen sign and overline, the escape
// of ISO-2022-JP). Pass a stop twice to use fewer.
inline int32_t copy_plain_run(const uint8_t* in, int32_t n, uint8_t* out, int32_t room, uint8_t s1,
                              uint8_t s2, uint8_t s3) {
    const int32_t limit = n < room ? n : room;
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i v1 = _mm_set1_epi8(static_cast<char>(s1));
    const __m128i v2 = _mm_set1_epi8(static_cast<char>(s2));
    const __m128i v3 = _mm_set1_epi8(static_cast<char>(s3));
    for (; limit - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i stops = _mm_or_si128(_mm_cmpeq_epi8(v, v1), _mm_or_si128(_mm_cmpeq_epi8(v, v2), _mm_cmpeq_epi8(v, v3)));
        if (_mm_movemask_epi8(_mm_or_si128(v, stops)) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i < limit; ++i) {
        const uint8_t b = in[i];
        if (b >= 0x80 || b == s1 || b == s2 || b == s3) break;
        out[i] = b;
    }
    return i;
}
