// Reference copy (simple loops, kept for differential tests): Reading, writing and validating single UTF-8 sequences: the one set of well-formedness rules.
#include "charconv.h"
#include "charconv_reference.h"

namespace charconv_ref {

uint32_t charconv_utf8_decode(const uint8_t* s, int32_t len, int32_t* consumed) {
    constexpr uint32_t invalid = 0xFFFFFFFFu;
    if (len <= 0) {
        *consumed = 0;
        return invalid;
    }
    uint32_t b0 = s[0];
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
        // F5 to F7 are read as leads too; their values lie above U+10FFFF and fail below.
        need = 4, value = b0 & 0x07, minimum = 0x10000;
    } else {
        *consumed = 1;  // a continuation byte or F8 to FF cannot start a sequence
        return invalid;
    }
    // Structural errors (cut short, missing continuation) cost one byte, so that the bytes after
    // the lead are read again on their own.
    if (len < need) {
        *consumed = 1;
        return invalid;
    }
    for (int32_t i = 1; i < need; ++i) {
        uint32_t b = s[i];
        if ((b & 0xC0) != 0x80) {
            *consumed = 1;
            return invalid;
        }
        value = (value << 6) | (b & 0x3F);
    }
    // A complete sequence that is overlong, a surrogate or out of range is skipped whole.
    *consumed = need;
    if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return invalid;
    return value;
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
    int32_t i = 0;
    while (i < len) {
        if (s[i] < 0x80) {  // ASCII runs are the common case
            ++i;
            continue;
        }
        int32_t n;
        if (charconv_utf8_decode(s + i, len - i, &n) == 0xFFFFFFFFu) return 0;
        i += n;
    }
    return 1;
}

}  // namespace charconv_ref
