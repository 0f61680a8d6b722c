// Tests of the UTF-8 primitives: decoding one sequence, encoding one code point, validation.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>

#include "decode_test_util.h"

using namespace decode_test;

namespace {

constexpr uint32_t invalid = 0xFFFFFFFFu;

// What the decoder must report for the `len` bytes at s, derived from the reference table: the
// length of a well-formed sequence, else the full length of a complete sequence (lead byte
// C0 to F7 followed by enough continuation bytes: overlong, surrogate or out of range), else 1.
int expected_consumed(const uint8_t* s, int len) {
    if (int n = reference_sequence_length(s, len)) return n;
    int need = s[0] >= 0xC0 && s[0] <= 0xDF ? 2 : s[0] >= 0xE0 && s[0] <= 0xEF ? 3
             : s[0] >= 0xF0 && s[0] <= 0xF7 ? 4 : 1;
    if (need == 1 || len < need) return 1;
    for (int i = 1; i < need; ++i)
        if ((s[i] & 0xC0) != 0x80) return 1;
    return need;
}

void check_against_reference(const uint8_t* s, int len) {
    int32_t consumed = -5;
    uint32_t cp = charconv_utf8_decode(s, len, &consumed);
    std::string seq(reinterpret_cast<const char*>(s), static_cast<size_t>(len));
    int n = reference_sequence_length(s, len);
    ASSERT_EQ(consumed, expected_consumed(s, len)) << to_hex(seq);
    if (n == 0) {
        ASSERT_EQ(cp, invalid) << to_hex(seq);
        return;
    }
    // A valid sequence re-encodes to exactly its own bytes.
    uint8_t again[4];
    ASSERT_EQ(charconv_utf8_encode(cp, again), n) << to_hex(seq);
    ASSERT_EQ(std::memcmp(again, s, static_cast<size_t>(n)), 0) << to_hex(seq);
}

}  // namespace

TEST(utf8_test, decode_cases) {
    constexpr int32_t whole = INT32_MAX;
    struct Case {
        const char* in;
        int32_t len;  // whole: the whole input
        uint32_t cp;
        int32_t consumed;
    };
    const Case cases[] = {
        {"41", whole, 0x41, 1},
        {"00", whole, 0x00, 1},
        {"c3 a9", whole, 0xE9, 2},
        {"c3 a9", 1, invalid, 1},                 // cut short by the length, not by the bytes
        {"e2 82 ac", whole, 0x20AC, 3},
        {"e2 82 41", whole, invalid, 1},             // missing continuation: one byte
        {"e2 82", whole, invalid, 1},                // cut short by the end: one byte
        {"f0 9f 98 80", whole, 0x1F600, 4},
        {"f4 8f bf bf", whole, 0x10FFFF, 4},
        {"f4 90 80 80", whole, invalid, 4},          // above U+10FFFF: whole sequence
        {"f5 80 80 80", whole, invalid, 4},          // F5 is read as a lead, then out of range
        {"f7 bf bf bf", whole, invalid, 4},
        {"f8 88 80 80 80", whole, invalid, 1},
        {"ff", whole, invalid, 1},
        {"80", whole, invalid, 1},
        {"bf 80", whole, invalid, 1},
        {"c0 80", whole, invalid, 2},                // overlong NUL: whole sequence
        {"c1 bf", whole, invalid, 2},
        {"e0 80 80", whole, invalid, 3},             // overlong three-byte
        {"f0 80 80 80", whole, invalid, 4},          // overlong four-byte
        {"ed a0 80", whole, invalid, 3},             // encoded surrogate
        {"ed bf bf", whole, invalid, 3},
        {"ed 9f bf", whole, 0xD7FF, 3},
        {"ef bf bf", whole, 0xFFFF, 3},              // noncharacters are well-formed
        {"41", 0, invalid, 0},
        {"41", -3, invalid, 0},
        {"", whole, invalid, 0},
    };
    for (const Case& c : cases) {
        std::string in = h(c.in);
        int32_t len = c.len == whole ? static_cast<int32_t>(in.size()) : c.len;
        int32_t consumed = -5;
        EXPECT_EQ(charconv_utf8_decode(bytes(in), len, &consumed), c.cp) << c.in << " len " << len;
        EXPECT_EQ(consumed, c.consumed) << c.in << " len " << len;
    }
}

// Every one-, two- and three-byte string and a broad sample of four-byte strings, against the
// reference table; each is also tried with every shorter length.
TEST(utf8_test, decode_agrees_with_well_formedness_table) {
    uint8_t s[4];
    for (int a = 0; a < 256; ++a) {
        s[0] = static_cast<uint8_t>(a);
        check_against_reference(s, 1);
        for (int b = 0; b < 256; ++b) {
            s[1] = static_cast<uint8_t>(b);
            check_against_reference(s, 2);
            if (a < 0xE0) continue;  // a third byte changes nothing for lower leads
            for (int c = 0; c < 256; ++c) {
                s[2] = static_cast<uint8_t>(c);
                check_against_reference(s, 3);
            }
        }
    }
    const int edges[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xF4, 0xFF};
    for (int a = 0xF0; a < 0x100; ++a)
        for (int b = 0; b < 256; ++b)
            for (int c : edges)
                for (int d : edges) {
                    s[0] = static_cast<uint8_t>(a), s[1] = static_cast<uint8_t>(b);
                    s[2] = static_cast<uint8_t>(c), s[3] = static_cast<uint8_t>(d);
                    for (int len = 1; len <= 4; ++len) check_against_reference(s, len);
                }
}

TEST(utf8_test, encode_cases) {
    struct Case {
        uint32_t cp;
        const char* out;
    };
    const Case cases[] = {
        {0x00, "00"},         {0x7F, "7f"},          {0x80, "c2 80"},        {0xE9, "c3 a9"},
        {0x7FF, "df bf"},     {0x800, "e0 a0 80"},   {0xD800, "ed a0 80"},   {0xFFFF, "ef bf bf"},
        {0x10000, "f0 90 80 80"}, {0x1F600, "f0 9f 98 80"}, {0x10FFFF, "f4 8f bf bf"},
        {0x110000, ""},       {0xFFFFFFFF, ""},
    };
    for (const Case& c : cases) {
        uint8_t buf[8];
        std::memset(buf, 0xAA, sizeof buf);
        int32_t n = charconv_utf8_encode(c.cp, buf);
        std::string want = h(c.out);
        ASSERT_EQ(n, static_cast<int32_t>(want.size())) << std::hex << c.cp;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n)), want) << std::hex << c.cp;
        for (size_t i = static_cast<size_t>(n); i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xAA) << "wrote past its length";
    }
}

// Every code point up to U+10FFFF encodes to a well-formed sequence that decodes back to it;
// surrogates encode but are then rejected as one three-byte unit.
TEST(utf8_test, encode_decode_round_trip_every_code_point) {
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        uint8_t buf[4];
        int32_t n = charconv_utf8_encode(cp, buf);
        int32_t want_n = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        ASSERT_EQ(n, want_n) << std::hex << cp;
        int32_t consumed = 0;
        uint32_t back = charconv_utf8_decode(buf, n, &consumed);
        ASSERT_EQ(consumed, n) << std::hex << cp;
        bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
        ASSERT_EQ(back, surrogate ? invalid : cp) << std::hex << cp;
        ASSERT_EQ(reference_sequence_length(buf, n), surrogate ? 0 : n) << std::hex << cp;
    }
}

TEST(utf8_test, is_valid_cases) {
    struct Case {
        const char* in;
        int32_t valid;
    };
    const Case cases[] = {
        {"", 1},
        {"41 42 43", 1},
        {"00", 1},
        {"c3 a9 e2 82 ac f0 9f 98 80", 1},
        {"ed a0 80", 0},
        {"c0 80", 0},
        {"f4 90 80 80", 0},
        {"41 e2 82", 0},          // cut short at the end
        {"41 80 42", 0},
        {"ed a0 bd ed b2 a9", 0},  // CESU-8 surrogate pair
        {"ef bb bf", 1},
    };
    for (const Case& c : cases) {
        std::string in = h(c.in);
        EXPECT_EQ(charconv_is_valid_utf8(bytes(in), static_cast<int32_t>(in.size())), c.valid) << c.in;
    }
    const uint8_t bad = 0x80;
    EXPECT_EQ(charconv_is_valid_utf8(&bad, 0), 1) << "length 0 is the empty string";
    EXPECT_EQ(charconv_is_valid_utf8(&bad, -4), 1) << "a negative length is the empty string";
}

// Random strings built from well-formed sequences with occasional damage, against the reference.
TEST(utf8_test, is_valid_agrees_with_reference_on_random_strings) {
    uint32_t seed = 20240611;
    if (const char* env = std::getenv("MOJISIFT_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_TEST_SEED to replay)\n", seed);
    std::mt19937 rng(seed);
    const uint8_t awkward[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC2, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    int valid_seen = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        int chars = static_cast<int>(rng() % 8);
        for (int i = 0; i < chars; ++i) {
            uint32_t cp = rng() % 4 == 0 ? rng() % 0x80 : rng() % 0x110000;
            uint8_t buf[4];
            s.append(reinterpret_cast<char*>(buf), static_cast<size_t>(charconv_utf8_encode(cp, buf)));
        }
        if (!s.empty() && rng() % 2) s[rng() % s.size()] = static_cast<char>(awkward[rng() % sizeof awkward]);
        if (!s.empty() && rng() % 4 == 0) s.pop_back();
        bool want = reference_valid_utf8(s);
        valid_seen += want;
        ASSERT_EQ(charconv_is_valid_utf8(bytes(s), static_cast<int32_t>(s.size())), want ? 1 : 0) << to_hex(s);
    }
    EXPECT_GT(valid_seen, 1000) << "the generator should produce valid strings too";
    EXPECT_LT(valid_seen, 19000) << "the generator should produce invalid strings too";
}
