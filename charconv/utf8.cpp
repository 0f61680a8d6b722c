// Reading, writing and validating single UTF-8 sequences: the one set of well-formedness rules.
#include "charconv.h"
#include "utf8_inline.h"

// Puts callable functions in front of the inline UTF-8 code. Decoding and validation delegate to
// utf8_decode_inline and utf8_valid_prefix, while encoding is written out here. The inline reader
// loads its first byte unconditionally, so the decoder answers an empty input itself with 0
// consumed bytes, and a loop that advances by that count has to stop on it.
uint32_t charconv_utf8_decode(const uint8_t* s, int32_t len, int32_t* consumed) {
    if (len <= 0) {
        *consumed = 0;
        return 0xFFFFFFFFu;
    }
    return utf8_decode_inline(s, len, consumed);
}

int32_t charconv_utf8_encode(uint32_t codepoint, uint8_t* buf) {
    if (codepoint < 0x80) {
        buf[0] = static_cast<uint8_t>(codepoint);
        return 1;
    }
    if (codepoint < 0x800) {
        buf[0] = static_cast<uint8_t>(0xC0 | (codepoint >> 6));
        buf[1] = static_cast<uint8_t>(0x80 | (codepoint & 0x3F));
        return 2;
    }
    // U+20AC, for example, splits into 2, 0x02 and 0x2C and is written E2 82 AC.
    if (codepoint < 0x10000) {
        buf[0] = static_cast<uint8_t>(0xE0 | (codepoint >> 12));
        buf[1] = static_cast<uint8_t>(0x80 | ((codepoint >> 6) & 0x3F));
        buf[2] = static_cast<uint8_t>(0x80 | (codepoint & 0x3F));
        return 3;
    }
    if (codepoint <= 0x10FFFF) {
        buf[0] = static_cast<uint8_t>(0xF0 | (codepoint >> 18));
        buf[1] = static_cast<uint8_t>(0x80 | ((codepoint >> 12) & 0x3F));
        buf[2] = static_cast<uint8_t>(0x80 | ((codepoint >> 6) & 0x3F));
        buf[3] = static_cast<uint8_t>(0x80 | (codepoint & 0x3F));
        return 4;
    }
    return 0;
}

int32_t charconv_is_valid_utf8(const uint8_t* s, int32_t len) {
    // The conditional operator binds last, so an empty or negative length gives 1.
    return len <= 0 || utf8_valid_prefix(s, len) == len ? 1 : 0;
}
