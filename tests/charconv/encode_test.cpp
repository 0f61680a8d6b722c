// Tests of charconv_encode: the frame (flag, failures, capacity) and the encoders of each kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "charconv.h"
#include "encode_test_util.h"

using encode_test::Encoded;
using encode_test::encode;
using encode_test::entry;
using encode_test::to_hex;

namespace {

constexpr int32_t strict = 0;
constexpr int32_t replacement_question = 1;
constexpr int32_t skip = 6;
constexpr int32_t html_decimal = 7;
constexpr int32_t url_encoding = 11;
constexpr int32_t double_url_encoding = 12;
constexpr int32_t hex_escape_x = 13;

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s += static_cast<char>(b);
    return s;
}

int32_t mark_length(const charconv_encoding* enc) {
    return enc->kind == CHARCONV_UTF16 ? 2 : enc->kind == CHARCONV_UTF32 ? 4 : 0;
}

}  // namespace

// The Unicode forms, each case also run behind 1 to 3 characters of ASCII padding (which must
// come out as that padding's own encoding, with the rest unchanged) to catch offset faults.
TEST(encode_test, unicode_forms) {
    struct Case {
        const char* encoding;
        std::string in;
        std::string out;
    };
    const std::string smiley = "\xF0\x9F\x98\x80";  // U+1F600
    const Case cases[] = {
        {"UTF-8", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"UTF-7", "\xC3\xA9", "+AOk"},
        {"UTF-7", "\xC3\xA9" "a", "+AOk-a"},
        {"UTF-7", "\xC3\xA9!", "+AOk!"},
        {"UTF-7", "\xC3\xA9-", "+AOk--"},
        {"UTF-7", "\xC3\xA9/", "+AOk-/"},
        {"UTF-7", "\xC3\xA9" "7", "+AOk-7"},
        {"UTF-7", "a+b", "a+-b"},
        {"UTF-7", "\xC3\xA9+a", "+AOkAKw-a"},  // "+" inside a run is encoded in it
        {"UTF-7", "\n", "+AAo"},
        {"UTF-7", "\t\r", "+AAkADQ"},
        {"UTF-7", std::string(1, '\0'), "+AAA"},
        {"UTF-7", "\x7F", "+AH8"},
        {"UTF-7", "\\~ ", "\\~ "},
        {"UTF-7", smiley, "+2D3eAA"},
        {"UTF-7", "\xC3\xA9\xC3\xA9", "+AOkA6Q"},
        {"UTF-16", "A", bytes({0xFE, 0xFF, 0x00, 0x41})},
        {"UTF-16", "", bytes({0xFE, 0xFF})},
        {"UTF-16BE", smiley, bytes({0xD8, 0x3D, 0xDE, 0x00})},
        {"UTF-16BE", "\xE2\x82\xAC", bytes({0x20, 0xAC})},
        {"UTF-16LE", "A", bytes({0x41, 0x00})},
        {"UTF-16LE", smiley, bytes({0x3D, 0xD8, 0x00, 0xDE})},
        {"UTF-16", smiley, bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00})},
        {"UTF-32", "A", bytes({0x00, 0x00, 0xFE, 0xFF, 0x00, 0x00, 0x00, 0x41})},
        {"UTF-32", "", bytes({0x00, 0x00, 0xFE, 0xFF})},
        {"UTF-32BE", smiley, bytes({0x00, 0x01, 0xF6, 0x00})},
        {"UTF-32LE", "A", bytes({0x41, 0x00, 0x00, 0x00})},
        {"UTF-32LE", smiley, bytes({0x00, 0xF6, 0x01, 0x00})},
        {"CESU-8", smiley, bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        {"CESU-8", "\xF4\x8F\xBF\xBF", bytes({0xED, 0xAF, 0xBF, 0xED, 0xBF, 0xBF})},  // U+10FFFF
        {"CESU-8", "\xC3\xA9", "\xC3\xA9"},
        {"CESU-8", "\xEF\xBF\xBF", "\xEF\xBF\xBF"},
    };
    for (const Case& c : cases) {
        const charconv_encoding* enc = entry(c.encoding);
        ASSERT_NE(enc, nullptr);
        const Encoded pad_alone = encode(enc, ".", strict);
        const std::string pad_out = pad_alone.bytes.substr(static_cast<size_t>(mark_length(enc)));
        const std::string mark = c.out.substr(0, static_cast<size_t>(mark_length(enc)));
        const std::string body = c.out.substr(mark.size());
        for (int padding = 0; padding <= 3; ++padding) {
            std::string in(static_cast<size_t>(padding), '.');
            std::string expected = mark;
            for (int k = 0; k < padding; ++k) expected += pad_out;
            in += c.in;
            expected += body;
            const Encoded r = encode(enc, in, strict);
            EXPECT_EQ(to_hex(r.bytes), to_hex(expected)) << c.encoding << " of " << to_hex(in);
            EXPECT_EQ(r.len, static_cast<int32_t>(expected.size())) << c.encoding;
            EXPECT_EQ(r.errors, 0) << c.encoding << " of " << to_hex(in);
        }
    }
}

// Invalid input sequences: copied by UTF-8, skipped without a flag by the other Unicode forms,
// handed to the strategy (code point 0xFFFFFFFF, the sequence's raw bytes) by single-byte sets.
TEST(encode_test, invalid_input_sequences) {
    // Each is one or more invalid sequences between "a" and "b": a byte that cannot start a
    // sequence, an overlong pair, an encoded surrogate, a value above U+10FFFF, a lead byte whose
    // sequence is cut short by the next character, and a truncated lead at the very end.
    const std::string junk[] = {"\xFF", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                "\xE2\x82", "\xF8\x88\x80\x80\x80"};
    for (const char* name : {"UTF-7", "UTF-16", "UTF-16BE", "UTF-16LE", "UTF-32", "UTF-32BE",
                             "UTF-32LE", "CESU-8"}) {
        const charconv_encoding* enc = entry(name);
        for (const std::string& j : junk) {
            for (const std::string& text : {"a" + j + "b", "\xC3\xA9" + j + "\xC3\xA9", j}) {
                std::string clean = text;
                clean.erase(clean.find(j), j.size());
                const Encoded with = encode(enc, text, strict);
                const Encoded without = encode(enc, clean, strict);
                EXPECT_EQ(to_hex(with.bytes), to_hex(without.bytes)) << name << " of " << to_hex(text);
                EXPECT_EQ(with.len, without.len) << name << " of " << to_hex(text);
                EXPECT_EQ(with.errors, 0) << name << " of " << to_hex(text);
            }
        }
        // A truncated sequence at the very end of the input.
        EXPECT_EQ(encode(enc, "a\xE2\x82", strict).bytes, encode(enc, "a", strict).bytes) << name;
    }

    const charconv_encoding* utf8 = entry("UTF-8");
    for (const std::string& j : junk) {
        const Encoded r = encode(utf8, "a" + j + "b", strict);
        EXPECT_EQ(r.bytes, "a" + j + "b");
        EXPECT_EQ(r.errors, 0);
    }

    struct Case {
        std::string in;
        int32_t strategy;
        int32_t len;
        std::string out;
    };
    const Case cases[] = {
        {"\xFF", url_encoding, 3, "%FF"},
        {"\xFF", hex_escape_x, 4, "\\xff"},
        {"\xFF", html_decimal, 13, "&#4294967295;"},
        {"\xFF", strict, -1, ""},
        {"a\xFF" "b", skip, 2, "ab"},
        {"\xC0\x80", url_encoding, 6, "%C0%80"},        // an overlong pair is one sequence
        {"\xF4\x90\x80\x80", url_encoding, 12, "%F4%90%80%80"},
        {"\xE2\x82" "b", url_encoding, 7, "%E2%82b"},   // cut short: each byte on its own
        {"\xE2\x82" "b", double_url_encoding, 11, "%25E2%2582b"},
    };
    const charconv_encoding* latin1 = entry("ISO-8859-1");
    for (const Case& c : cases) {
        const Encoded r = encode(latin1, c.in, c.strategy, 1024, 0);
        EXPECT_EQ(r.len, c.len) << to_hex(c.in) << " strategy " << c.strategy;
        EXPECT_EQ(r.bytes, c.out) << to_hex(c.in) << " strategy " << c.strategy;
        EXPECT_EQ(r.errors, 1) << to_hex(c.in) << " strategy " << c.strategy;
    }
}

TEST(encode_test, single_byte_targets) {
    struct Case {
        const char* encoding;
        std::string in;
        int32_t strategy;
        int32_t len;
        std::string out;
        int32_t errors;
    };
    const Case cases[] = {
        {"ISO-8859-1", "\xC3\xA9", strict, 1, "\xE9", 0},
        {"ISO-8859-1", "caf\xC3\xA9", strict, 4, "caf\xE9", 0},
        {"ASCII", "\xC3\xA9", replacement_question, 1, "?", 1},
        {"ASCII", "\xC3\xA9", strict, -1, "", 1},
        {"ASCII", "a\xC3\xA9" "b", skip, 2, "ab", 1},
        {"ASCII", "a\xC3\xA9" "b", html_decimal, 8, "a&#233;b", 1},
        {"ASCII", "\x7F", strict, 1, "\x7F", 0},
        {"CP037", "A", strict, 1, "\xC1", 0},                 // EBCDIC
        {"CP037", "\xE2\x82\xAC", replacement_question, 1, "?", 1},  // ASCII "?", not EBCDIC 0x6F
        {"ATASCII", "A", strict, 1, "\xC1", 0},               // duplicate: the highest byte
        {"CP850-DOC", "\xC2\xA7", strict, 1, "\xF5", 0},      // not 0x15
        {"MacArabic", " ", strict, 1, "\xA0", 0},
        {"GSM-03.38", "@", strict, 1, std::string(1, '\0'), 0},
        {"GSM-03.38", std::string(1, '\0'), strict, -1, "", 1},
        {"GSM-03.38", "\xC2\xA0", strict, 1, "\x1B", 0},
        {"Windows-1252", "\xEF\xBF\xBD", strict, -1, "", 1},  // U+FFFD is in no reverse map
        {"Windows-1252", "\xEF\xBF\xBF", strict, -1, "", 1},  // nor is U+FFFF
        {"Adobe-Symbol-Encoding", "A", replacement_question, 1, "?", 1},
    };
    for (const Case& c : cases) {
        const charconv_encoding* enc = entry(c.encoding);
        ASSERT_NE(enc, nullptr);
        const Encoded r = encode(enc, c.in, c.strategy);
        EXPECT_EQ(r.len, c.len) << c.encoding << " of " << to_hex(c.in);
        EXPECT_EQ(to_hex(r.bytes), to_hex(c.out)) << c.encoding << " of " << to_hex(c.in);
        EXPECT_EQ(r.errors, c.errors) << c.encoding << " of " << to_hex(c.in);
    }
}

// The same set without a reverse map scans its table: the lowest byte of a duplicate, the same
// byte otherwise, and U+FFFD (the table's mark of an undefined byte) stays unencodable.
TEST(encode_test, single_byte_table_scan_without_map) {
    struct Case {
        const char* encoding;
        const char* in;
        int32_t len;
        const char* out;
    };
    const Case cases[] = {
        {"ATASCII", "A", 1, "\x41"},
        {"CP850-DOC", "\xC2\xA7", 1, "\x15"},
        {"ISO-8859-1", "caf\xC3\xA9", 4, "caf\xE9"},
        {"Windows-1252", "\xEF\xBF\xBD", -1, ""},
        {"DEC-MCS", "\xEF\xBF\xBF", -1, ""},
    };
    for (const Case& c : cases) {
        charconv_encoding copy = *entry(c.encoding);
        copy.reverse_map = nullptr;
        copy.reverse_count = 0;
        const Encoded r = encode(&copy, c.in, strict);
        EXPECT_EQ(r.len, c.len) << c.encoding;
        EXPECT_EQ(r.bytes, c.out) << c.encoding;
    }
    // Neither map nor table: every character goes to the strategy.
    const charconv_encoding bare{"bare", CHARCONV_SINGLE_BYTE, nullptr, nullptr, 0, 0};
    EXPECT_EQ(encode(&bare, "ab", strict).len, -1);
    EXPECT_EQ(encode(&bare, "ab", replacement_question).bytes, "??");
}

// The strategy index matters only when a character reaches it: an index outside 0..27 fails
// then, like "strict", and is harmless otherwise.
TEST(encode_test, strategy_consulted_only_for_unencodable_input) {
    const charconv_encoding* ascii = entry("ASCII");
    for (int32_t strategy : {-1, 28, 99, strict}) {
        const Encoded clean = encode(ascii, "abc", strategy);
        EXPECT_EQ(clean.len, 3) << strategy;
        EXPECT_EQ(clean.errors, 0) << strategy;
        const Encoded dirty = encode(ascii, "a\xC3\xA9", strategy, 1024, 0);
        EXPECT_EQ(dirty.len, -1) << strategy;
        EXPECT_EQ(dirty.errors, 1) << strategy;
    }
    // The Unicode forms never consult it.
    for (const char* name : {"UTF-8", "UTF-7", "UTF-16", "UTF-32LE", "CESU-8"}) {
        const Encoded r = encode(entry(name), "\xC3\xA9\xF0\x9F\x98\x80", 99);
        EXPECT_GT(r.len, 0) << name;
        EXPECT_EQ(r.errors, 0) << name;
    }
}

// Every branch that converts clears a stale flag; those that fail at once leave it alone.
TEST(encode_test, error_flag_and_immediate_failures) {
    for (const char* name : {"ISO-8859-1", "UTF-8", "UTF-7", "UTF-16", "UTF-16BE", "UTF-16LE",
                             "UTF-32", "UTF-32BE", "UTF-32LE", "CESU-8"}) {
        const Encoded r = encode(entry(name), "x", strict, 1024, 1);
        EXPECT_GT(r.len, 0) << name;
        EXPECT_EQ(r.errors, 0) << name;
        const Encoded empty = encode(entry(name), "", strict, 1024, 1);
        EXPECT_EQ(empty.len, mark_length(entry(name))) << name;
        EXPECT_EQ(empty.errors, 0) << name;
    }

    for (int32_t kind : {-1, 17, 1000}) {
        const charconv_encoding odd{"odd", kind, nullptr, nullptr, 0, 0};
        const Encoded r = encode(&odd, "", strict);
        EXPECT_EQ(r.len, -1) << kind;
        EXPECT_EQ(r.errors, 7) << kind;
    }

    struct Short {
        const char* encoding;
        int32_t cap;
    };
    for (const Short& s : {Short{"UTF-16", 0}, Short{"UTF-16", 1}, Short{"UTF-32", 0},
                           Short{"UTF-32", 3}}) {
        const Encoded r = encode(entry(s.encoding), "", strict, s.cap);
        EXPECT_EQ(r.len, -1) << s.encoding << " with " << s.cap;
        EXPECT_EQ(r.errors, 7) << s.encoding << " with " << s.cap;
    }

    // A negative input length is empty input.
    uint8_t out[8];
    int32_t errors = 7;
    EXPECT_EQ(charconv_encode(entry("UTF-16"), reinterpret_cast<const uint8_t*>("ab"), -5, out,
                              sizeof out, strict, &errors),
              2);
    EXPECT_EQ(errors, 0);
}

// A result that fills out_size exactly succeeds with the same bytes; any smaller capacity fails,
// also when only the last replacement, surrogate pair or closing base64 character is missing.
TEST(encode_test, capacity_exact_fit_and_short) {
    struct Case {
        const char* encoding;
        std::string in;
        int32_t strategy;
    };
    const Case cases[] = {
        {"ISO-8859-1", "caf\xC3\xA9", strict},
        {"ASCII", "a\xC3\xA9", html_decimal},
        {"ASCII", "\xF0\x9F\x98\x80", double_url_encoding},
        {"ASCII", "ab\xFF", url_encoding},
        {"UTF-8", "ab\xFF", strict},
        {"UTF-7", "\xC3\xA9", strict},
        {"UTF-7", "\xC3\xA9" "a", strict},
        {"UTF-7", "a+", strict},
        {"UTF-7", "\xF0\x9F\x98\x80", strict},
        {"UTF-16", "A\xF0\x9F\x98\x80", strict},
        {"UTF-16LE", "\xF0\x9F\x98\x80", strict},
        {"UTF-32", "AB", strict},
        {"UTF-32BE", "\xC3\xA9", strict},
        {"CESU-8", "a\xF0\x9F\x98\x80", strict},
        {"CESU-8", "a\xE2\x82\xAC", strict},
    };
    for (const Case& c : cases) {
        const charconv_encoding* enc = entry(c.encoding);
        const Encoded full = encode(enc, c.in, c.strategy);
        ASSERT_GT(full.len, 0) << c.encoding << " of " << to_hex(c.in);
        const Encoded exact = encode(enc, c.in, c.strategy, full.len);
        EXPECT_EQ(exact.len, full.len) << c.encoding << " of " << to_hex(c.in);
        EXPECT_EQ(exact.bytes, full.bytes) << c.encoding << " of " << to_hex(c.in);
        for (int32_t cap = 0; cap < full.len; ++cap) {
            EXPECT_EQ(encode(enc, c.in, c.strategy, cap).len, -1)
                << c.encoding << " of " << to_hex(c.in) << " into " << cap << " bytes";
        }
    }
}
