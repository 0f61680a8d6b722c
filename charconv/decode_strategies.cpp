// The 18 decode strategies: what text stands in place of an undecodable byte, UTF-16 unit or
// UTF-32 value.
#include "charconv.h"

// Builds the text that stands in for input that could not be decoded. The three apply functions
// serve bytes, UTF-16 units and UTF-32 values; each first asks common_reply and then formats what
// is left for its own form. They write into buf without a terminating zero and return the length,
// with 0 for no text and -1 to fail the decode. The longest reply is 10 bytes, and buf must have
// room for it. A strategy number is also the index of its name in this array.
const char* const charconv_decode_strategy_names[18] = {
    "strict",
    "replacement_fffd",
    "replacement_question",
    "replacement_sub",
    "skip",
    "latin1_fallback",
    "cp1252_fallback",
    "hex_escape_x",
    "hex_escape_percent",
    "hex_escape_angle",
    "hex_escape_0x",
    "hex_escape_bracket",
    "octal_escape",
    "caret_notation",
    "unicode_escape_u",
    "byte_value_decimal",
    "byte_value_backslash_decimal",
    "double_percent",
};

namespace {

// Each value is the index of the same name in charconv_decode_strategy_names, so the two lists
// must change together.
enum : int32_t {
    strict = 0,
    replacement_fffd = 1,
    replacement_question = 2,
    replacement_sub = 3,
    skip = 4,
    latin1_fallback = 5,
    cp1252_fallback = 6,
    hex_escape_x = 7,
    hex_escape_percent = 8,
    hex_escape_angle = 9,
    hex_escape_0x = 10,
    hex_escape_bracket = 11,
    octal_escape = 12,
    caret_notation = 13,
    unicode_escape_u = 14,
    byte_value_decimal = 15,
    byte_value_backslash_decimal = 16,
    double_percent = 17,
};

// Lower case serves the \x forms alone; the other hex forms are written in upper case.
constexpr char lower_hex[] = "0123456789abcdef";
constexpr char upper_hex[] = "0123456789ABCDEF";

// Writes the low `digits` hex digits of v, most significant first; returns the digit count.
int32_t put_hex(uint8_t* p, uint32_t v, int digits, const char* alphabet) {
    // Filling from the right keeps leading zeros and drops bits above the last digit: 0x2F with 4
    // digits gives 002F.
    for (int i = digits - 1; i >= 0; --i) {
        p[i] = static_cast<uint8_t>(alphabet[v & 0xF]);
        v >>= 4;
    }
    return digits;
}

// Writes v (0 to 255) in decimal without leading zeros; returns the digit count.
int32_t put_decimal(uint8_t* p, uint32_t v) {
    int32_t n = 0;
    if (v >= 100) p[n++] = static_cast<uint8_t>('0' + v / 100);
    // Tests v and not the tens digit, so the zero inside 105 is kept while 7 stays a single digit.
    if (v >= 10) p[n++] = static_cast<uint8_t>('0' + v / 10 % 10);
    p[n++] = static_cast<uint8_t>('0' + v % 10);
    return n;
}

int32_t put_fffd(uint8_t* buf) {
    buf[0] = 0xEF, buf[1] = 0xBF, buf[2] = 0xBD;
    return 3;
}

// "\x%02x", also the fallback of caret_notation.
int32_t put_byte_hex_escape(uint8_t* buf, uint32_t b) {
    buf[0] = '\\', buf[1] = 'x';
    return 2 + put_hex(buf + 2, b, 2, lower_hex);
}

// The replies that the three forms share: -1, U+FFFD, "?", SUB, nothing. Returns -2 for any
// other strategy.
int32_t common_reply(int32_t strategy, uint8_t* buf) {
    switch (strategy) {
        case strict: return -1;
        case replacement_fffd: return put_fffd(buf);
        case replacement_question: buf[0] = '?'; return 1;
        case replacement_sub: buf[0] = 0x1A; return 1;
        case skip: return 0;
        // -2 cannot be taken for a reply: -1 is the strict failure, 0 an empty text, and lengths
        // are positive.
        default: return -2;
    }
}

}  // namespace

int32_t apply_decode_strategy(int32_t strategy, uint32_t byte_value, uint8_t* buf) {
    // Callers pass one byte; keeping only its bits keeps every reply within its fixed length.
    uint32_t b = byte_value & 0xFF;
    int32_t common = common_reply(strategy, buf);
    if (common != -2) return common;
    switch (strategy) {
        case latin1_fallback:
            return charconv_utf8_encode(b, buf);
        case cp1252_fallback: {
            uint32_t cp = charconv::windows_1252_to_unicode[b];
            // A byte whose table entry is 0xFFFD becomes a question mark here, not U+FFFD.
            if (cp == 0xFFFD) {
                buf[0] = '?';
                return 1;
            }
            return charconv_utf8_encode(cp, buf);
        }
        case hex_escape_x:
            return put_byte_hex_escape(buf, b);
        case hex_escape_percent:
            buf[0] = '%';
            return 1 + put_hex(buf + 1, b, 2, upper_hex);
        case hex_escape_angle:
            buf[0] = '<';
            put_hex(buf + 1, b, 2, upper_hex);
            buf[3] = '>';
            return 4;
        case hex_escape_0x:
            buf[0] = '0', buf[1] = 'x';
            return 2 + put_hex(buf + 2, b, 2, upper_hex);
        case hex_escape_bracket:
            buf[0] = '[';
            put_hex(buf + 1, b, 2, upper_hex);
            buf[3] = ']';
            return 4;
        case octal_escape:
            buf[0] = '\\';
            // The 8 bits of b split into 2, 3 and 3, so the first digit is at most 3: 0xE9 gives
            // \351.
            buf[1] = static_cast<uint8_t>('0' + (b >> 6));
            buf[2] = static_cast<uint8_t>('0' + ((b >> 3) & 7));
            buf[3] = static_cast<uint8_t>('0' + (b & 7));
            return 4;
        case caret_notation:
            // 0x1B gives ^[ by adding 0x40. 0x7F needs its own case, since the sum 0xBF would not
            // be ASCII.
            if (b <= 0x1F || b == 0x7F) {
                buf[0] = '^';
                buf[1] = static_cast<uint8_t>(b == 0x7F ? '?' : b + 0x40);
                return 2;
            }
            return put_byte_hex_escape(buf, b);
        case unicode_escape_u:
            buf[0] = '\\', buf[1] = 'u';
            return 2 + put_hex(buf + 2, b, 4, upper_hex);
        case byte_value_decimal: {
            buf[0] = '{';
            // For 233, n is 1 + 3 = 4, the index of the closing brace, and the reply is 5 bytes
            // long.
            int32_t n = 1 + put_decimal(buf + 1, b);
            buf[n] = '}';
            return n + 1;
        }
        case byte_value_backslash_decimal:
            // The digits are decimal and vary in number, so \233 means 0xE9 here but 0x9B under
            // octal_escape.
            buf[0] = '\\';
            return 1 + put_decimal(buf + 1, b);
        case double_percent:
            buf[0] = '%', buf[1] = '%';
            return 2 + put_hex(buf + 2, b, 2, upper_hex);
        default:
            return -1;  // unknown strategy: the decode fails
    }
}

int32_t apply_decode_strategy_utf16(int32_t strategy, uint32_t unit, uint8_t* buf) {
    uint32_t u = unit & 0xFFFF;
    int32_t common = common_reply(strategy, buf);
    if (common != -2) return common;
    switch (strategy) {
        case hex_escape_x:
            buf[0] = '\\', buf[1] = 'x';
            return 2 + put_hex(buf + 2, u, 4, lower_hex);
        case hex_escape_percent:
            buf[0] = '%';
            // High byte first, taken from the unit's value and not from the input's byte order:
            // 0xD83D gives %D8%3D.
            put_hex(buf + 1, u >> 8, 2, upper_hex);
            buf[3] = '%';
            put_hex(buf + 4, u & 0xFF, 2, upper_hex);
            return 6;
        case unicode_escape_u:
            buf[0] = '\\', buf[1] = 'u';
            return 2 + put_hex(buf + 2, u, 4, upper_hex);
        default:
            // Unlike the byte form, an unknown strategy does not fail here, and the fallbacks and
            // remaining escapes also end up as U+FFFD.
            return put_fffd(buf);  // every other number, known or not
    }
}

int32_t apply_decode_strategy_utf32(int32_t strategy, uint32_t value, uint8_t* buf) {
    int32_t common = common_reply(strategy, buf);
    if (common != -2) return common;
    if (strategy == unicode_escape_u) {
        buf[0] = '\\', buf[1] = 'U';
        // The value is not masked, and eight digits hold all 32 bits: 0x110000 gives \U00110000.
        return 2 + put_hex(buf + 2, value, 8, upper_hex);
    }
    return put_fffd(buf);
}
