// Tests of charconv_decode: the frame and the single-byte, UTF-8, CESU-8, UTF-7, UTF-16 and
// UTF-32 decoders, case by case.
#include <gtest/gtest.h>

#include <climits>

#include "decode_test_util.h"

using namespace decode_test;

namespace {

// A code page of our own: Latin-1 except for a few bytes that probe the undefined-value test.
struct hand_table {
    uint32_t t[256];
    hand_table() {
        for (uint32_t b = 0; b < 256; ++b) t[b] = b;
        t[0x01] = 0xFFFF;   // read as undefined, like U+FFFD
        t[0x02] = 0xFFFE;   // a character
        t[0x03] = 0xFFFC;   // a character
        t[0x04] = 0x1F600;  // four bytes of output from one
        t[0x05] = 0xFFFD;
    }
};
const hand_table hand_values;

const charconv_encoding cp1252{"Windows-1252", CHARCONV_SINGLE_BYTE, charconv::windows_1252_to_unicode, nullptr, 0, 1};
const charconv_encoding hand{"hand", CHARCONV_SINGLE_BYTE, hand_values.t, nullptr, 0, 1};
const charconv_encoding utf8{"UTF-8", CHARCONV_UTF8, nullptr, nullptr, 0, 1};
const charconv_encoding utf7{"UTF-7", CHARCONV_UTF7, nullptr, nullptr, 0, 1};
const charconv_encoding utf16{"UTF-16", CHARCONV_UTF16, nullptr, nullptr, 0, 0};
const charconv_encoding utf16be{"UTF-16BE", CHARCONV_UTF16BE, nullptr, nullptr, 0, 0};
const charconv_encoding utf16le{"UTF-16LE", CHARCONV_UTF16LE, nullptr, nullptr, 0, 0};
const charconv_encoding utf32{"UTF-32", CHARCONV_UTF32, nullptr, nullptr, 0, 0};
const charconv_encoding utf32be{"UTF-32BE", CHARCONV_UTF32BE, nullptr, nullptr, 0, 0};
const charconv_encoding utf32le{"UTF-32LE", CHARCONV_UTF32LE, nullptr, nullptr, 0, 0};
const charconv_encoding cesu8{"CESU-8", CHARCONV_CESU8, nullptr, nullptr, 0, 1};

const std::string fffd = "\xEF\xBF\xBD";
const std::optional<std::string> fails = std::nullopt;

struct Case {
    const charconv_encoding* enc;
    std::string in;
    int32_t strategy;
    std::optional<std::string> want;  // nullopt: the call returns -1
    int32_t flag;
};

// ASCII padding in the encoding's own units, or nothing where a prefix would change the meaning
// (a byte order mark is only looked for at the start).
std::string padding(const charconv_encoding* enc, const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        switch (enc->kind) {
            case CHARCONV_UTF16BE: out += '\0', out += c; break;
            case CHARCONV_UTF16LE: out += c, out += '\0'; break;
            case CHARCONV_UTF32BE: out += std::string(3, '\0'), out += c; break;
            case CHARCONV_UTF32LE: out += c, out += std::string(3, '\0'); break;
            case CHARCONV_UTF16: case CHARCONV_UTF32: return "";
            default: out += c;
        }
    }
    return out;
}

// Checks a case as written, in an exactly fitting and a one-byte-short buffer, and behind 1 to 7
// characters of ASCII padding.
void check_case(const Case& c) {
    SCOPED_TRACE(std::string(c.enc->name) + " input " + to_hex(c.in) + " strategy " + std::to_string(c.strategy));
    decode_result got = decode_into(c.enc, c.in, roomy(c.in), c.strategy);
    ASSERT_NO_FATAL_FAILURE(expect_decoded(got, c.want, c.flag));
    if (c.want) {
        int32_t size = static_cast<int32_t>(c.want->size());
        decode_result exact = decode_into(c.enc, c.in, size, c.strategy);
        EXPECT_EQ(exact.text, c.want) << "exact fit";
        EXPECT_EQ(exact.flag, c.flag) << "exact fit";
        if (size > 0) {
            EXPECT_FALSE(decode_into(c.enc, c.in, size - 1, c.strategy).text.has_value()) << "one byte short";
        }
    }
    const std::string pad_text = "Padding";
    for (size_t k = 1; k <= pad_text.size(); ++k) {
        std::string pad = padding(c.enc, pad_text.substr(0, k));
        if (pad.empty()) break;
        decode_result padded = decode_into(c.enc, pad + c.in, roomy(pad + c.in), c.strategy);
        std::optional<std::string> want = c.want ? std::optional(pad_text.substr(0, k) + *c.want) : std::nullopt;
        EXPECT_EQ(padded.text, want) << "behind " << k << " characters of padding";
        EXPECT_EQ(padded.flag, c.flag) << "behind " << k << " characters of padding";
    }
}

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) check_case(c);
}

}  // namespace

TEST(decode_test, empty_input_gives_nothing_for_every_kind) {
    uint8_t out[4];
    const uint8_t in[1] = {0x81};
    for (int32_t kind = 0; kind <= 16; ++kind) {
        charconv_encoding enc{"any", kind, kind == 0 ? charconv::windows_1252_to_unicode : nullptr, nullptr, 0, 0};
        for (int32_t strategy = -1; strategy <= 18; ++strategy)
            for (int32_t len : {0, -1, INT32_MIN}) {
                int32_t flag = 7;
                EXPECT_EQ(charconv_decode(&enc, in, len, out, sizeof out, strategy, &flag), 0) << kind << " " << strategy;
                EXPECT_EQ(flag, 0) << kind << " " << strategy;
            }
    }
}

TEST(decode_test, unknown_kind_fails_and_leaves_the_flag) {
    uint8_t out[16];
    const uint8_t in[2] = {0x41, 0x42};
    for (int32_t kind : {17, 18, 1000, -1, INT32_MIN, INT32_MAX})
        for (int32_t len : {0, 2}) {
            charconv_encoding enc{"bad", kind, nullptr, nullptr, 0, 0};
            int32_t flag = 7;
            EXPECT_EQ(charconv_decode(&enc, in, len, out, sizeof out, 1, &flag), -1) << kind;
            EXPECT_EQ(flag, 7) << kind;
        }
    // A descriptor that cannot decode at all is treated the same way.
    charconv_encoding no_table{"no table", CHARCONV_SINGLE_BYTE, nullptr, nullptr, 0, 0};
    int32_t flag = 7;
    EXPECT_EQ(charconv_decode(&no_table, in, 2, out, sizeof out, 1, &flag), -1);
    EXPECT_EQ(flag, 7);
    EXPECT_EQ(charconv_decode(nullptr, in, 2, out, sizeof out, 1, &flag), -1);
    EXPECT_EQ(flag, 7);
}

TEST(decode_test, capacity_bounds_every_piece) {
    uint8_t out[4] = {0, 0, 0, 0};
    const uint8_t two_undefined[2] = {0x81, 0x81};
    const uint8_t ascii[1] = {0x41};
    int32_t flag = 7;
    // Nothing to write fits into nothing.
    EXPECT_EQ(charconv_decode(&cp1252, two_undefined, 2, out, 0, 4, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(charconv_decode(&cp1252, ascii, 1, out, 0, 4, &flag), -1);
    // A negative capacity is no room at all, not a licence to write.
    EXPECT_EQ(charconv_decode(&cp1252, ascii, 1, out, -8, 4, &flag), -1);
    EXPECT_EQ(charconv_decode(&cp1252, two_undefined, 2, out, -8, 4, &flag), 0);
    // A replacement piece is all or nothing: three bytes of U+FFFD do not go into two.
    EXPECT_EQ(charconv_decode(&cp1252, two_undefined, 1, out, 2, 1, &flag), -1);
    EXPECT_EQ(charconv_decode(&utf16be, two_undefined, 1, out, 2, 1, &flag), -1);
}

TEST(decode_test, single_byte) {
    check_cases({
        {&cp1252, h("41 81 42"), 4, "AB", 1},
        {&cp1252, h("41 81 42"), 0, fails, 1},
        {&cp1252, h("41 81 42"), 2, "A?B", 1},
        {&cp1252, h("80 9f e9"), 0, "\xE2\x82\xAC\xC5\xB8\xC3\xA9", 0},
        {&cp1252, h("8d 8f 90 9d"), 8, "%8D%8F%90%9D", 1},
        {&cp1252, h("00 7f"), 0, h("00 7f"), 0},
        {&cp1252, h("81"), 18, fails, 1},
        {&cp1252, h("41"), 18, "A", 0},                // no undecodable unit: any number works
        {&cp1252, h("41"), -1, "A", 0},
        {&hand, h("01 05"), 7, "\\x01\\x05", 1},       // U+FFFF and U+FFFD mark undefined bytes
        {&hand, h("02 03 04"), 0, h("ef bf be ef bf bc f0 9f 98 80"), 0},
    });
}

TEST(decode_test, utf8) {
    check_cases({
        {&utf8, h("c0 80"), 7, "\\xc0", 1},             // the overlong pair is one unit
        {&utf8, h("e2 82"), 1, fffd + fffd, 1},         // cut short by the end: two units
        {&utf8, h("e2 82 41"), 1, fffd + fffd + "A", 1},  // E2 and then 82, each alone
        {&utf8, h("ed a0 80"), 1, fffd, 1},             // encoded surrogate: one unit of three
        {&utf8, h("ed a0 bd ed b2 a9"), 1, fffd + fffd, 1},
        {&utf8, h("f4 90 80 80 41"), 9, "<F4>A", 1},
        {&utf8, h("f5 80 80 80"), 7, "\\xf5", 1},
        {&utf8, h("80 bf f8 ff"), 11, "[80][BF][F8][FF]", 1},
        {&utf8, h("41 80"), 0, fails, 1},
        {&utf8, h("c3 a9 f0 9f 98 80 ef bf bf"), 0, h("c3 a9 f0 9f 98 80 ef bf bf"), 0},
        {&utf8, h("ef bb bf 41"), 0, h("ef bb bf 41"), 0},  // a byte order mark is data
        {&utf8, h("00 41 00"), 0, h("00 41 00"), 0},
        {&utf8, h("c3"), 6, "\xC3\x83", 1},
        {&utf8, h("80"), 18, fails, 1},
    });
}

TEST(decode_test, cesu8) {
    check_cases({
        {&cesu8, h("ed a0 bd ed b2 a9"), 0, h("f0 9f 92 a9"), 0},
        {&cesu8, h("ed a0 80 ed b0 80"), 0, h("f0 90 80 80"), 0},
        {&cesu8, h("ed af bf ed bf bf"), 0, h("f4 8f bf bf"), 0},
        {&cesu8, h("f0 9f 92 a9 c3 a9"), 0, h("f0 9f 92 a9 c3 a9"), 0},  // plain UTF-8 too
        {&cesu8, h("ed a0 bd"), 7, "\\xed", 1},                         // lone half: one unit
        {&cesu8, h("ed b2 a9 ed a0 bd"), 1, fffd + fffd, 1},            // halves in the wrong order
        {&cesu8, h("ed a0 bd ed b2"), 1, fffd + fffd + fffd, 1},        // pair cut short
        {&cesu8, h("ed a0 bd 41 ed b2 a9"), 1, fffd + "A" + fffd, 1},
        {&cesu8, h("ed a0 bd ed a0 bd ed b2 a9"), 1, fffd + h("f0 9f 92 a9"), 1},
        {&cesu8, h("c0 80"), 7, "\\xc0", 1},
        {&cesu8, h("ed a0 bd"), 0, fails, 1},
        {&cesu8, h("ed a0 bd"), 18, fails, 1},
    });
}

TEST(decode_test, utf7) {
    check_cases({
        {&utf7, "+-", 0, "+", 0},
        {&utf7, "+-+-", 0, "++", 0},
        {&utf7, "1 +- 1", 0, "1 + 1", 0},
        {&utf7, "+AGEAYgBj-", 0, "abc", 0},
        {&utf7, "+AGE-+AGI-", 0, "ab", 0},
        {&utf7, "+AGE.", 0, "a.", 1},                 // run not ended by "-": flag, strict still fine
        {&utf7, "+AGE=", 0, "a=", 1},
        {&utf7, "+!", 0, "!", 1},                     // empty run ended by a non-base64 byte
        {&utf7, "+AGE", 0, "a", 0},                   // run ended by the end: no flag
        {&utf7, "+", 0, "", 0},
        {&utf7, "a+", 0, "a", 0},
        {&utf7, "+2D3cqQ-", 0, h("f0 9f 92 a9"), 0},  // a surrogate pair in one run
        {&utf7, "+2D3cqQ", 0, h("f0 9f 92 a9"), 0},
        {&utf7, "+/v8-", 0, h("ef bb bf"), 0},
        {&utf7, "+3AA-", 0, "", 1},                   // lone low surrogate: flag, no strategy
        {&utf7, "+2D0AYQ-", 0, "a", 0},               // high surrogate not completed: dropped
        {&utf7, "+2D0AYdwA-", 0, "a", 1},             // ... and does not pair with a later low one
        {&utf7, "+2D0-x", 0, "x", 0},                 // high surrogate held at the end of the run
        {&utf7, "+2D0-+3KQ-", 0, "", 1},              // halves in two runs do not pair
        {&utf7, "+2D3YPdwA-", 0, h("f0 9f 90 80"), 0},  // a second high surrogate replaces the first
        {&utf7, "+AGF-", 0, "a", 0},                  // leftover bits are not checked
        {&utf7, "+AGE+-", 0, "a", 0},                 // "+" inside a run is a base64 digit
        {&utf7, h("7e 5c 00 7f 0d 0a"), 0, h("7e 5c 00 7f 0d 0a"), 0},
        {&utf7, "+AGE" + h("80") + "-", 7, "a\\x80-", 1},  // high-bit byte ends the run
        {&utf7, "+AGE" + h("80") + "-", 0, fails, 1},
        {&utf7, h("e9"), 4, "", 1},
        {&utf7, h("e9"), 18, fails, 1},
    });
}

TEST(decode_test, utf16) {
    check_cases({
        {&utf16, h("ff fe 41 00"), 0, "A", 0},
        {&utf16, h("fe ff 00 41"), 0, "A", 0},
        {&utf16, h("00 41"), 0, "A", 0},                   // no mark: big-endian
        {&utf16, h("fe ff"), 0, "", 0},
        {&utf16, h("ff fe ff fe"), 0, h("ef bb bf"), 0},   // only the first mark is dropped
        {&utf16, h("fe"), 7, "\\x00fe", 1},                 // one byte: no mark, a lone byte
        {&utf16, h("ff fe 41"), 7, "\\x0041", 1},
        {&utf16be, h("ff fe 41 00"), 0, h("ef bf be e4 84 80"), 0},
        {&utf16le, h("ff fe"), 0, h("ef bb bf"), 0},
        {&utf16le, h("41 00 42"), 7, "A\\x0042", 1},
        {&utf16le, h("41 00 42"), 8, "A%00%42", 1},
        {&utf16le, h("41 00 42"), 0, fails, 1},
        {&utf16be, h("d8 00 00 41"), 7, "\\xd800A", 1},     // only the high surrogate's two bytes
        {&utf16be, h("dc 00"), 8, "%DC%00", 1},
        {&utf16be, h("d8 3d dc a9"), 0, h("f0 9f 92 a9"), 0},
        {&utf16le, h("3d d8 a9 dc"), 0, h("f0 9f 92 a9"), 0},
        {&utf16be, h("d8 3d"), 14, "\\uD83D", 1},
        {&utf16be, h("d8 3d dc"), 7, "\\xd83d\\x00dc", 1},
        {&utf16be, h("d8 3d d8 3d dc a9"), 1, fffd + h("f0 9f 92 a9"), 1},
        {&utf16be, h("dc a9 d8 3d"), 1, fffd + fffd, 1},
        {&utf16be, h("ff ff ff fe 00 00"), 0, h("ef bf bf ef bf be 00"), 0},
        {&utf16be, h("d8 00"), 5, fffd, 1},
        {&utf16be, h("d8 00"), 12, fffd, 1},
        {&utf16be, h("d8 00"), 18, fffd, 1},                // no failure for unknown numbers
        {&utf16be, h("d8 00"), -1, fffd, 1},
        {&utf16be, h("d8 00"), 0, fails, 1},
    });
}

TEST(decode_test, utf32) {
    check_cases({
        {&utf32, h("00 00 fe ff 00 00 00 41"), 0, "A", 0},
        {&utf32, h("ff fe 00 00 41 00 00 00"), 0, "A", 0},
        {&utf32, h("00 00 00 41"), 0, "A", 0},              // no mark: big-endian
        {&utf32, h("00 00 fe ff"), 0, "", 0},
        {&utf32, h("41 00 00"), 0, "", 1},                  // too short: flag, even under strict
        {&utf32, h("00 00 fe ff 00 00"), 0, "", 1},
        {&utf32, h("ff fe 00 00 ff fe 00 00"), 0, h("ef bb bf"), 0},
        {&utf32be, h("00 00 fe ff"), 0, h("ef bb bf"), 0},
        {&utf32le, h("ff fe 00 00"), 0, h("ef bb bf"), 0},
        {&utf32be, h("00 10 ff ff 00 00 ff fe"), 0, h("f4 8f bf bf ef bf be"), 0},
        {&utf32be, h("00 11 00 00"), 14, "\\U00110000", 1},
        {&utf32be, h("00 11 00 00"), 7, fffd, 1},
        {&utf32be, h("00 11 00 00"), 0, fails, 1},
        {&utf32be, h("00 11 00 00"), 18, fffd, 1},
        {&utf32le, h("00 d8 00 00"), 1, fffd, 1},
        {&utf32be, h("00 00 df ff"), 14, "\\U0000DFFF", 1},
        {&utf32be, h("80 00 00 41"), 14, "\\U80000041", 1},
        {&utf32be, h("ff ff ff ff"), 2, "?", 1},
        {&utf32be, h("00 00 00 41 00"), 0, "A", 1},          // trailing bytes: flag, no strategy
        {&utf32be, h("00 00 00 41 00 00 00"), 0, "A", 1},
    });
}

// One undecodable unit between "a" and "b", for each decoder and each strategy number: the decoder
// puts exactly the strategy's reply in its place, or fails when the reply is -1.
TEST(decode_test, decoder_passes_each_unit_to_its_strategy_form) {
    enum form { byte_form, utf16_form, utf32_form };
    struct Case {
        const charconv_encoding* enc;
        std::string in;
        form f;
        uint32_t unit;
    };
    const Case cases[] = {
        {&cp1252, h("61 81 62"), byte_form, 0x81},
        {&utf8, h("61 c0 80 62"), byte_form, 0xC0},
        {&utf8, h("61 f4 90 80 80 62"), byte_form, 0xF4},
        {&cesu8, h("61 ed a0 bd 62"), byte_form, 0xED},
        {&utf7, h("61 80 62"), byte_form, 0x80},
        {&utf16be, h("00 61 d8 00 00 62"), utf16_form, 0xD800},
        {&utf16le, h("61 00 00 dc 62 00"), utf16_form, 0xDC00},
        {&utf32be, h("00 00 00 61 00 11 00 00 00 00 00 62"), utf32_form, 0x110000},
        {&utf32le, h("61 00 00 00 ff df 00 00 62 00 00 00"), utf32_form, 0xDFFF},
    };
    for (const Case& c : cases)
        for (int32_t strategy = -2; strategy <= 20; ++strategy) {
            uint8_t reply[32];
            int32_t n = c.f == byte_form    ? apply_decode_strategy(strategy, c.unit, reply)
                        : c.f == utf16_form ? apply_decode_strategy_utf16(strategy, c.unit, reply)
                                            : apply_decode_strategy_utf32(strategy, c.unit, reply);
            std::optional<std::string> want;
            if (n >= 0) want = "a" + std::string(reinterpret_cast<char*>(reply), static_cast<size_t>(n)) + "b";
            check_case({c.enc, c.in, strategy, want, 1});
        }
}

// The trailing byte of odd-length UTF-16 goes to the UTF-16 form as a value of 0 to 255.
TEST(decode_test, utf16_lone_trailing_byte_uses_the_unit_form) {
    for (int32_t strategy = 0; strategy < 18; ++strategy) {
        uint8_t reply[32];
        int32_t n = apply_decode_strategy_utf16(strategy, 0xE9, reply);
        std::optional<std::string> want;
        if (n >= 0) want = "a" + std::string(reinterpret_cast<char*>(reply), static_cast<size_t>(n));
        check_case({&utf16be, h("00 61 e9"), strategy, want, 1});
        check_case({&utf16, h("fe ff 00 61 e9"), strategy, want, 1});
    }
}
