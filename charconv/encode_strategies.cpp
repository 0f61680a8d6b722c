// Encode error strategies: what stands in the output for a character the target cannot hold.
#include "charconv.h"

const char* const charconv_encode_strategy_names[28] = {
    "strict",
    "replacement_question",
    "replacement_sub",
    "replacement_space",
    "replacement_zwsp",
    "replacement_underscore",
    "skip",
    "html_decimal",
    "html_hex",
    "html_named",
    "xml_numeric",
    "url_encoding",
    "double_url_encoding",
    "hex_escape_x",
    "unicode_escape_u4",
    "unicode_escape_u8",
    "unicode_escape_x_brace",
    "unicode_escape_u_plus",
    "unicode_escape_u_brace",
    "python_named_escape",
    "java_surrogate_pairs",
    "css_escape",
    "json_escape",
    "punycode",
    "transliteration",
    "base64_inline",
    "quoted_printable",
    "ncr_decimal",
};

// RFC 4648 alphabet; the UTF-7 encoder uses it as well.
const char b64[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

constexpr int32_t kReplacementCapacity = 64;

// Appends to the caller's 64-byte buffer. Every sequence of 1 to 4 bytes fits with room to spare;
// a longer one that would not fit makes the strategy refuse rather than run past the buffer.
struct Replacement {
    uint8_t* buf;
    int32_t len = 0;
    bool overflow = false;

    void put(char c) {
        if (len < kReplacementCapacity)
            buf[len++] = static_cast<uint8_t>(c);
        else
            overflow = true;
    }
    void put(const char* text) {
        while (*text) put(*text++);
    }
    // value in hex, at least min_digits digits (zero-padded), no leading zeros beyond that.
    void hex(uint32_t value, int min_digits, bool upper) {
        const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char tmp[8];
        int n = 0;
        do {
            tmp[n++] = digits[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = n; i < min_digits; ++i) put('0');
        while (n > 0) put(tmp[--n]);
    }
    void decimal(uint32_t value) {
        char tmp[10];
        int n = 0;
        do {
            tmp[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(tmp[--n]);
    }
    int32_t result() const { return overflow ? -1 : len; }
};

// "&#233;": HTML decimal reference, XML numeric reference and NCR alike.
void put_decimal_reference(Replacement& r, uint32_t cp) {
    r.put("&#");
    r.decimal(cp);
    r.put(';');
}

// "\\uXXXX", or a UTF-16 surrogate pair for code points above U+FFFF. The arithmetic is unsigned
// 32-bit and each half is cut to 16 bits, so the invalid-sequence marker gives a pair as well.
void put_utf16_escape(Replacement& r, uint32_t cp, bool upper) {
    if (cp <= 0xFFFF) {
        r.put("\\u");
        r.hex(cp, 4, upper);
        return;
    }
    uint32_t hi = (0xD800 + ((cp - 0x10000) >> 10)) & 0xFFFF;
    uint32_t lo = (0xDC00 + (cp & 0x3FF)) & 0xFFFF;
    r.put("\\u");
    r.hex(hi, 4, upper);
    r.put("\\u");
    r.hex(lo, 4, upper);
}

// prefix and two hex digits for every byte of the sequence.
void put_per_byte(Replacement& r, const uint8_t* seq, int32_t seq_len, const char* prefix,
                  bool upper) {
    for (int32_t i = 0; i < seq_len; ++i) {
        r.put(prefix);
        r.hex(seq[i], 2, upper);
    }
}

char punycode_digit(uint32_t d) {
    return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

// RFC 3492 for a string of one character. An ASCII character is its own (lower-case) encoding;
// any other is "xn--" and the variable-length integer of its distance from n = 128. With a single
// non-basic character there is no delimiter and no bias adaptation.
void put_punycode(Replacement& r, uint32_t cp) {
    if (cp <= 0x7F) {
        char c = static_cast<char>(cp);
        r.put(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return;
    }
    constexpr uint32_t base = 36, tmin = 1, tmax = 26, bias = 72;
    r.put("xn--");
    uint32_t delta = cp - 128;
    for (uint32_t k = base;; k += base) {
        uint32_t t = k <= bias ? tmin : (k >= bias + tmax ? tmax : k - bias);
        if (delta < t) break;
        r.put(punycode_digit(t + (delta - t) % (base - t)));
        delta = (delta - t) / (base - t);
    }
    r.put(punycode_digit(delta));
}

void put_transliteration(Replacement& r, uint32_t cp) {
    for (const charconv_translit_entry* e = charconv_translit_table; e->text; ++e) {
        if (e->codepoint == cp) {
            r.put(e->text);
            return;
        }
    }
    r.put('?');
}

void put_html_named(Replacement& r, uint32_t cp) {
    for (const charconv_html_entity* e = charconv_html_entities; e->name; ++e) {
        if (e->codepoint == cp) {
            r.put('&');
            r.put(e->name);
            r.put(';');
            return;
        }
    }
    put_decimal_reference(r, cp);
}

void put_base64(Replacement& r, const uint8_t* seq, int32_t seq_len) {
    r.put("[base64:");
    for (int32_t i = 0; i < seq_len; i += 3) {
        uint32_t group = static_cast<uint32_t>(seq[i]) << 16;
        if (i + 1 < seq_len) group |= static_cast<uint32_t>(seq[i + 1]) << 8;
        if (i + 2 < seq_len) group |= seq[i + 2];
        r.put(b64[(group >> 18) & 0x3F]);
        r.put(b64[(group >> 12) & 0x3F]);
        r.put(i + 1 < seq_len ? b64[(group >> 6) & 0x3F] : '=');
        r.put(i + 2 < seq_len ? b64[group & 0x3F] : '=');
    }
    r.put(']');
}

}  // namespace

int32_t apply_encode_strategy(int32_t strategy, uint32_t codepoint, const uint8_t* seq,
                              int32_t seq_len, uint8_t* buf) {
    Replacement r{buf};
    const uint32_t cp = codepoint;
    switch (strategy) {
    case 0:  // strict
        return -1;
    case 1: r.put('?'); break;
    case 2: r.put('\x1A'); break;
    case 3: r.put(' '); break;
    case 4:  // replacement_zwsp: nothing, like skip
    case 6: break;
    case 5: r.put('_'); break;
    case 7:
    case 10:
    case 27: put_decimal_reference(r, cp); break;
    case 8:
        r.put("&#x");
        r.hex(cp, 1, true);
        r.put(';');
        break;
    case 9: put_html_named(r, cp); break;
    case 11: put_per_byte(r, seq, seq_len, "%", true); break;
    case 12: put_per_byte(r, seq, seq_len, "%25", true); break;
    case 13: put_per_byte(r, seq, seq_len, "\\x", false); break;
    case 14:
    case 20: put_utf16_escape(r, cp, true); break;
    case 15:
        r.put("\\U");
        r.hex(cp, 8, true);
        break;
    case 16:
        r.put("\\x{");
        r.hex(cp, 1, true);
        r.put('}');
        break;
    case 17:
        r.put("U+");
        r.hex(cp, 4, true);
        break;
    case 18:
        r.put("\\u{");
        r.hex(cp, 1, true);
        r.put('}');
        break;
    case 19:
        r.put("\\N{U+");
        r.hex(cp, 4, true);
        r.put('}');
        break;
    case 21:  // CSS escape, zero-padded to six digits, written without the closing space
        r.put('\\');
        r.hex(cp, 6, true);
        break;
    case 22: put_utf16_escape(r, cp, false); break;
    case 23: put_punycode(r, cp); break;
    case 24: put_transliteration(r, cp); break;
    case 25: put_base64(r, seq, seq_len); break;
    case 26: put_per_byte(r, seq, seq_len, "=", true); break;
    default: return -1;
    }
    return r.result();
}
