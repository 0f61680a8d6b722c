// Tests of the decode strategies in their three forms (byte, UTF-16 unit, UTF-32 value).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "decode_test_util.h"
#include "iconv_ref.h"

using namespace decode_test;

namespace {

// The three bytes that encode U+FFFD in UTF-8, the expected text wherever a form answers with the
// replacement character.
const std::string fffd = "\xEF\xBF\xBD";

// Runs one strategy form into a buffer with a canary after it; returns the text, or nullopt for -1.
template <typename Form>
std::optional<std::string> run(Form form, int32_t strategy, uint32_t value, int32_t max_len) {
    // The longest reply allowed below is 10 bytes, so at least 38 bytes of 0xAA should remain
    // behind it, and a moderate overrun lands inside the buffer where it can be reported.
    uint8_t buf[48];
    std::memset(buf, 0xAA, sizeof buf);
    int32_t n = form(strategy, value, buf);
    EXPECT_GE(n, -1);
    EXPECT_LE(n, max_len) << "strategy " << strategy << " value " << value;
    // For -1 and for an empty reply the scan starts at index 0, so a form that fails or skips must
    // leave the whole buffer untouched.
    for (int i = n > 0 ? n : 0; i < 48; ++i)
        if (buf[i] != 0xAA) ADD_FAILURE() << "strategy " << strategy << " wrote past its length";
    if (n < 0) return std::nullopt;
    return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

std::optional<std::string> byte_form(int32_t s, uint32_t b) { return run(apply_decode_strategy, s, b, 6); }
std::optional<std::string> utf16_form(int32_t s, uint32_t u) { return run(apply_decode_strategy_utf16, s, u, 6); }
// The limit is 10 here because strategy 14 writes a backslash, a U and eight hex digits, as in
// \U00110000.
std::optional<std::string> utf32_form(int32_t s, uint32_t v) { return run(apply_decode_strategy_utf32, s, v, 10); }

// Kept distinct from an empty string: strategy 4 succeeds with zero bytes, while strategy 0
// returns -1 and writes nothing.
const std::optional<std::string> fails = std::nullopt;

std::string printf_byte(const char* format, unsigned b) {
    char text[32];
    std::snprintf(text, sizeof text, format, b);
    return text;
}

}  // namespace

TEST(decode_strategies_test, names_in_order) {
    // The index in this array is the strategy number used as a bare integer throughout the tests,
    // so moving a name would change what a number such as 14 refers to.
    const char* const want[18] = {
        "strict", "replacement_fffd", "replacement_question", "replacement_sub", "skip",
        "latin1_fallback", "cp1252_fallback", "hex_escape_x", "hex_escape_percent",
        "hex_escape_angle", "hex_escape_0x", "hex_escape_bracket", "octal_escape",
        "caret_notation", "unicode_escape_u", "byte_value_decimal",
        "byte_value_backslash_decimal", "double_percent",
    };
    for (int i = 0; i < 18; ++i) EXPECT_STREQ(charconv_decode_strategy_names[i], want[i]) << i;
}

TEST(decode_strategies_test, byte_form_cases) {
    struct Case {
        int32_t strategy;
        uint32_t byte;
        std::optional<std::string> want;
    };
    // The last four rows use numbers outside 0 to 17. The byte form must refuse them, whereas the
    // UTF-16 and UTF-32 forms answer the same numbers with U+FFFD.
    const Case cases[] = {
        {0, 0x41, fails},
        {1, 0x81, fffd},
        {2, 0x81, "?"},
        {3, 0x81, "\x1A"},
        {4, 0x81, ""},
        {5, 0x81, "\xC2\x81"},
        {5, 0x41, "A"},
        {5, 0xFF, "\xC3\xBF"},
        {6, 0x81, "?"},                  // undefined in Windows-1252
        {6, 0x80, "\xE2\x82\xAC"},       // the euro sign
        {6, 0x41, "A"},
        {6, 0xE9, "\xC3\xA9"},
        {7, 0xAB, "\\xab"},
        {8, 0xAB, "%AB"},
        {9, 0xAB, "<AB>"},
        {10, 0xAB, "0xAB"},
        {11, 0xAB, "[AB]"},
        {12, 0xAB, "\\253"},
        {12, 0x08, "\\010"},
        {13, 0x00, "^@"},
        {13, 0x1B, "^["},
        {13, 0x1F, "^_"},
        {13, 0x7F, "^?"},
        {13, 0x20, "\\x20"},
        {13, 0x80, "\\x80"},
        {14, 0xAB, "\\u00AB"},
        {15, 0xAB, "{171}"},
        {15, 0x07, "{7}"},
        {15, 0x2A, "{42}"},
        {16, 0xAB, "\\171"},
        {16, 0x07, "\\7"},
        {17, 0xAB, "%%AB"},
        {18, 0x81, fails},
        {-1, 0x81, fails},
        {INT32_MAX, 0x81, fails},
        {INT32_MIN, 0x81, fails},
    };
    for (const Case& c : cases) EXPECT_EQ(byte_form(c.strategy, c.byte), c.want) << "strategy " << c.strategy << " byte " << c.byte;
}

// The escapes of every byte against printf with the formats they are defined by.
TEST(decode_strategies_test, byte_form_escapes_match_printf_for_every_byte) {
    // Strategies 0 to 6 and 13 are absent because no single numeric format describes them. In the
    // entry for 17, four percent signs print as two and the fifth starts %02X, so 0xAB gives %%AB;
    // for 12, 0xAB is octal 253.
    const struct {
        int32_t strategy;
        const char* format;
    } formats[] = {
        {7, "\\x%02x"}, {8, "%%%02X"}, {9, "<%02X>"}, {10, "0x%02X"}, {11, "[%02X]"},
        {12, "\\%03o"}, {14, "\\u%04X"}, {15, "{%u}"}, {16, "\\%u"}, {17, "%%%%%02X"},
    };
    for (unsigned b = 0; b < 256; ++b) {
        for (const auto& f : formats) EXPECT_EQ(byte_form(f.strategy, b), printf_byte(f.format, b)) << f.strategy << " " << b;
        // Adding 0x40 turns a control byte into its caret letter: 0x1B + 0x40 = 0x5B, which gives
        // ^[. 0x7F lies outside that rule and has its own case, and the remaining bytes, printable
        // ones included, are expected as lowercase hex, so 0x20 gives \x20.
        std::string caret = b <= 0x1F ? std::string{'^', static_cast<char>(b + 0x40)}
                          : b == 0x7F ? "^?" : printf_byte("\\x%02x", b);
        EXPECT_EQ(byte_form(13, b), caret) << b;
    }
}

// Both fallbacks against glibc iconv: ISO-8859-1, and CP1252 where a byte iconv rejects gives "?".
TEST(decode_strategies_test, fallbacks_match_iconv) {
    const struct {
        int32_t strategy;
        const char* charset;
    } fallbacks[] = {{5, "ISO-8859-1"}, {6, "CP1252"}};
    for (const auto& f : fallbacks) {
        iconv_ref ref(f.charset, "UTF-8");
        ASSERT_TRUE(ref.exists()) << f.charset;
        for (unsigned b = 0; b < 256; ++b) {
            // The "?" substitute matters for CP1252, where bytes such as 0x81 have no character.
            // ISO-8859-1 assigns all 256 bytes, so no substitute is expected there.
            const std::string want = ref.convert(std::string(1, static_cast<char>(b))).value_or("?");
            EXPECT_EQ(byte_form(f.strategy, b), want) << f.charset << " byte " << b;
        }
    }
}

// Every strategy for every byte: within the fixed lengths, well-formed UTF-8, only "strict" fails.
TEST(decode_strategies_test, byte_form_output_is_small_valid_utf8) {
    for (int32_t s = 0; s < 18; ++s)
        for (unsigned b = 0; b < 256; ++b) {
            auto got = byte_form(s, b);
            // An empty reply still counts as a value, so strategy 4 passes this check; only the -1
            // of strategy 0 yields nullopt.
            ASSERT_EQ(got.has_value(), s != 0) << s << " " << b;
            if (got) {
                EXPECT_TRUE(reference_valid_utf8(*got)) << s << " " << b;
            }
        }
}

TEST(decode_strategies_test, utf16_form_cases) {
    struct Case {
        int32_t strategy;
        uint32_t unit;
        std::optional<std::string> want;
    };
    // Hex replies cover the full 16 bits: strategy 7 pads 0x41 to \x0041, and strategy 8 writes
    // the high byte first, so 0xD800 becomes %D8%00 and 0x41 becomes %00%41.
    const Case cases[] = {
        {0, 0xD800, fails},
        {1, 0xD800, fffd},
        {2, 0xD800, "?"},
        {3, 0xD800, "\x1A"},
        {4, 0xD800, ""},
        {7, 0xD800, "\\xd800"},
        {8, 0xD800, "%D8%00"},
        {14, 0xD800, "\\uD800"},
        {14, 0xDCAB, "\\uDCAB"},
        {7, 0x41, "\\x0041"},     // a lone trailing byte
        {8, 0x41, "%00%41"},
        {14, 0x41, "\\u0041"},
        {5, 0xD800, fffd},        // every strategy without its own case: U+FFFD
        {6, 0xD800, fffd},
        {9, 0xD800, fffd},
        {12, 0xD800, fffd},
        {13, 0xD800, fffd},
        {15, 0xD800, fffd},
        {17, 0xD800, fffd},
        {18, 0xD800, fffd},
        {-1, 0xD800, fffd},
        {INT32_MAX, 0xD800, fffd},
    };
    for (const Case& c : cases) EXPECT_EQ(utf16_form(c.strategy, c.unit), c.want) << "strategy " << c.strategy << " unit " << c.unit;
}

TEST(decode_strategies_test, utf32_form_cases) {
    struct Case {
        int32_t strategy;
        uint32_t value;
        std::optional<std::string> want;
    };
    // 0x110000 is the first value past the last code point, 0x10FFFF. 0xFFFFFFFF fills all eight
    // digits and shows that the value is treated as unsigned. Strategies 7 and 8 have hex replies
    // in the UTF-16 form but give U+FFFD here.
    const Case cases[] = {
        {0, 0x110000, fails},
        {1, 0x110000, fffd},
        {2, 0x110000, "?"},
        {3, 0x110000, "\x1A"},
        {4, 0x110000, ""},
        {14, 0x110000, "\\U00110000"},
        {14, 0xD800, "\\U0000D800"},
        {14, 0xFFFFFFFF, "\\UFFFFFFFF"},
        {7, 0x110000, fffd},
        {8, 0x110000, fffd},
        {5, 0x110000, fffd},
        {17, 0x110000, fffd},
        {18, 0x110000, fffd},
        {-1, 0x110000, fffd},
        {INT32_MIN, 0x110000, fffd},
    };
    for (const Case& c : cases) EXPECT_EQ(utf32_form(c.strategy, c.value), c.want) << "strategy " << c.strategy << " value " << c.value;
}

// Across a spread of strategy numbers and values, the UTF-16 and UTF-32 forms fail only for
// "strict" and always give well-formed UTF-8 within their lengths.
TEST(decode_strategies_test, unit_forms_fail_only_for_strict) {
    // Both ends of the high and low surrogate ranges, plus values outside them; 0x00 to 0xFF is
    // what a lone trailing byte can produce.
    const uint32_t units[] = {0x00, 0x41, 0xFF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF};
    const uint32_t values[] = {0xD800, 0xDFFF, 0x110000, 0x7FFFFFFF, 0xFFFFFFFF};
    // The range runs past the table of 0 to 17 on both sides, so unknown numbers, negative ones
    // included, must also give a reply.
    for (int32_t s = -3; s < 40; ++s) {
        for (uint32_t u : units) {
            auto got = utf16_form(s, u);
            ASSERT_EQ(got.has_value(), s != 0) << s << " " << u;
            if (got) {
                EXPECT_TRUE(reference_valid_utf8(*got)) << s << " " << u;
            }
        }
        for (uint32_t v : values) {
            auto got = utf32_form(s, v);
            // Stopping at the first mismatch keeps one wrong strategy from repeating its failure
            // for the rest of the sweep.
            ASSERT_EQ(got.has_value(), s != 0) << s << " " << v;
            if (got) {
                EXPECT_TRUE(reference_valid_utf8(*got)) << s << " " << v;
            }
        }
    }
}
