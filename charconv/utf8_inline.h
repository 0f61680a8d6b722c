// UTF-8 sequences read and written inline, and the length of a valid prefix: the library's
// well-formedness rules without a call per character.
#pragma once

#include <cstdint>
#include <cstring>

#include "ascii_run.h"

// Whether byte b may follow the lead byte in well-formed UTF-8 (no overlong form, no
// surrogate, nothing past U+10FFFF).
inline bool utf8_second_byte(uint32_t lead, uint32_t b) {
    const uint32_t lo = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const uint32_t hi = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    return b >= lo && b <= hi;
}

// As charconv_utf8_decode (len >= 1): the code point, or 0xFFFFFFFF with *consumed the bytes to
// skip.
inline uint32_t utf8_decode_inline(const uint8_t* s, int32_t len, int32_t* consumed) {
    constexpr uint32_t invalid = 0xFFFFFFFFu;
    const uint32_t b0 = s[0];
    if (b0 < 0x80) {
        *consumed = 1;
        return b0;
    }
    int32_t need;
    uint32_t value;
    uint32_t minimum;
    if ((b0 & 0xE0) == 0xC0) {
        need = 2, value = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        need = 3, value = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        need = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        *consumed = 1;
        return invalid;
    }
    // Structural errors cost one byte; a complete but overlong, surrogate or out-of-range
    // sequence is skipped whole.
    if (len < need) {
        *consumed = 1;
        return invalid;
    }
    for (int32_t i = 1; i < need; ++i) {
        const uint32_t b = s[i];
        if ((b & 0xC0) != 0x80) {
            *consumed = 1;
            return invalid;
        }
        value = (value << 6) | (b & 0x3F);
    }
    *consumed = need;
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return invalid;
    return value;
}

// As utf8_decode_inline (len >= 1), with well-formed two- and three-byte sequences, the bulk of
// non-ASCII text, read without a loop; everything else takes the general reader.
inline uint32_t utf8_decode_fast(const uint8_t* s, int32_t len, int32_t* consumed) {
    const uint32_t b0 = s[0];
    if (len >= 4) {
        // A three-byte sequence, the form of most characters of the BMP, recognised from one
        // load: lead 1110xxxx and two continuation bytes, neither overlong nor a surrogate.
        uint32_t w;
        std::memcpy(&w, s, 4);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap32(w);
        if ((w & 0xC0C0F0) == 0x8080E0) {
            const uint32_t cp = ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
            if (cp >= 0x800 && cp - 0xD800 >= 0x800) {
                *consumed = 3;
                return cp;
            }
        }
    }
    if (b0 >= 0xC2 && b0 < 0xE0 && len >= 2 && (s[1] & 0xC0) == 0x80) {
        *consumed = 2;
        return ((b0 & 0x1F) << 6) | (s[1] & 0x3Fu);
    }
    if ((b0 & 0xF0) == 0xE0 && len >= 3) {
        const uint32_t b1 = s[1];
        const uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong form
        const uint32_t hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogate
        if (b1 >= lo && b1 <= hi && (s[2] & 0xC0) == 0x80) {
            *consumed = 3;
            return ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (s[2] & 0x3Fu);
        }
    }
    return utf8_decode_inline(s, len, consumed);
}

// The well-formed sequence at the start of the four bytes w (loaded in memory order, first byte
// lowest): its length, with its code point in *cp, or 0 when it is not one (an invalid sequence,
// or one of four bytes when `four` is false). Each form is recognised from w alone.
inline int32_t utf8_sequence_in_word(uint32_t w, uint32_t* cp, bool four) {
    if ((w & 0x80) == 0) {
        *cp = w & 0x7F;
        return 1;
    }
    if ((w & 0xC0E0) == 0x80C0) {
        if ((w & 0x1E) == 0) return 0;  // C0 or C1: overlong
        *cp = ((w & 0x1F) << 6) | ((w >> 8) & 0x3F);
        return 2;
    }
    if ((w & 0xC0C0F0) == 0x8080E0) {
        const uint32_t c = ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
        if (c < 0x800 || c - 0xD800 < 0x800) return 0;  // overlong or a surrogate
        *cp = c;
        return 3;
    }
    if (four && (w & 0xC0C0C0F8) == 0x808080F0) {
        const uint32_t c = ((w & 0x07) << 18) | ((w & 0x3F00) << 4) | ((w >> 10) & 0xFC0) | ((w >> 24) & 0x3F);
        if (c < 0x10000 || c > 0x10FFFF) return 0;  // overlong or out of range
        *cp = c;
        return 4;
    }
    return 0;
}

// As charconv_utf8_encode for code points up to U+10FFFF (buf has room for 4 bytes).
inline int32_t utf8_encode_inline(uint32_t cp, uint8_t* buf) {
    if (cp < 0x80) {
        buf[0] = static_cast<uint8_t>(cp);
        return 1;
    }
    if (cp < 0x800) {
        buf[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
        buf[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        buf[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
        buf[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
        return 3;
    }
    buf[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    buf[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    buf[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    buf[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    return 4;
}

// Length of the longest prefix of s[0..len) made of whole, valid sequences: ASCII runs are
// skipped sixteen or eight bytes at a time (all or nothing) and byte by byte at their ends, two-
// and three-byte sequences are checked from one load, and the others against the ranges of their
// second byte (E0 A0-BF, ED 80-9F, F0 90-BF, F4 80-8F), which is the same as decoding them and
// rejecting overlong forms, surrogates and values above U+10FFFF.
inline int32_t utf8_valid_prefix(const uint8_t* s, int32_t len) {
    int32_t i = 0;
    while (i < len) {
        if (s[i] < 0x80) {
#if defined(__SSE2__)
            if (len - i >= 16 &&
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))) == 0) {
                i += 16;
                continue;
            }
#endif
            if (len - i >= 8) {
                uint64_t w;
                std::memcpy(&w, s + i, 8);
                if ((w & UINT64_C(0x8080808080808080)) == 0) {
                    i += 8;
                    continue;
                }
            }
            do {
                ++i;
            } while (i < len && s[i] < 0x80);
            continue;
        }
        if (len - i >= 4) {
            uint32_t w;
            std::memcpy(&w, s + i, 4);
            if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap32(w);
            if ((w & 0xC0C0F0) == 0x8080E0) {
                const uint32_t cp = ((w & 0x0F) << 12) | ((w & 0x3F00) >> 2) | ((w >> 16) & 0x3F);
                if (cp >= 0x800 && cp - 0xD800 >= 0x800) {
                    i += 3;
                    continue;
                }
                return i;  // overlong or a surrogate
            }
            if ((w & 0xC0E0) == 0x80C0) {
                if ((w & 0x1E) == 0) return i;  // C0 or C1: overlong
                i += 2;
                continue;
            }
        }
        const uint32_t b0 = s[i];
        if (b0 < 0xC2) return i;  // a continuation byte, or an overlong two-byte lead
        if (b0 < 0xE0) {
            if (len - i < 2 || (s[i + 1] & 0xC0) != 0x80) return i;
            i += 2;
            continue;
        }
        if (b0 < 0xF0) {
            if (len - i < 3) return i;
            const uint32_t b1 = s[i + 1];
            const uint32_t lo = b0 == 0xE0 ? 0xA0 : 0x80;
            const uint32_t hi = b0 == 0xED ? 0x9F : 0xBF;
            if (b1 < lo || b1 > hi || (s[i + 2] & 0xC0) != 0x80) return i;
            i += 3;
            continue;
        }
        if (b0 < 0xF5) {
            if (len - i < 4) return i;
            const uint32_t b1 = s[i + 1];
            const uint32_t lo = b0 == 0xF0 ? 0x90 : 0x80;
            const uint32_t hi = b0 == 0xF4 ? 0x8F : 0xBF;
            if (b1 < lo || b1 > hi || (s[i + 2] & 0xC0) != 0x80 || (s[i + 3] & 0xC0) != 0x80) return i;
            i += 4;
            continue;
        }
        return i;
    }
    return len;
}
