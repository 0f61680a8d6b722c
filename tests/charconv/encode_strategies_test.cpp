// Tests of the encode strategies against Python-made vectors, and of their tables.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charconv.h"

namespace {

// Runs apply_encode_strategy on rows of a vector file and on hand-picked edge cases, then checks
// the strategy names and the transliteration and entity tables. from_hex and split_tabs turn a row
// into arguments; apply() turns the outcome into a string, either the replacement bytes or
// "refused", so expectations are plain string comparisons. Output goes into a GuardedBuffer whose
// tail reveals an overrun. kInvalid is passed as the code point with bytes that are not valid
// UTF-8, such as a lone FF; it lies above 10FFFF, so no character has that value.
constexpr uint32_t kInvalid = 0xFFFFFFFF;

// The strategy's 64-byte buffer inside a larger one, so a write past the 64 bytes shows.
struct GuardedBuffer {
    static constexpr int kGuard = 32;
    uint8_t bytes[64 + kGuard];

    // Fills the tail with a known pattern before the call. An overrun shows only if it changes one
    // of the 32 bytes after the first 64, so a stray byte that happens to be A5 goes unnoticed.
    GuardedBuffer() { std::memset(bytes, 0xA5, sizeof bytes); }
    bool guard_intact() const {
        for (int i = 64; i < 64 + kGuard; ++i)
            if (bytes[i] != 0xA5) return false;
        return true;
    }
};

// Runs one strategy; returns "refused" or the replacement bytes.
std::string apply(int32_t strategy, uint32_t cp, const std::string& seq, bool* guard_ok = nullptr) {
    GuardedBuffer b;
    // No capacity is passed, so the 64-byte limit is a convention the strategy has to keep by
    // itself.
    int32_t n = apply_encode_strategy(strategy, cp, reinterpret_cast<const uint8_t*>(seq.data()),
                                      static_cast<int32_t>(seq.size()), b.bytes);
    // Read before the early return below, so that a refused call is checked for stray writes too.
    if (guard_ok) *guard_ok = b.guard_intact();
    // Only -1 counts as a refusal. Another negative result becomes a text such as "bad result -2",
    // which fails the comparison and shows the value.
    if (n < 0) return n == -1 ? "refused" : "bad result " + std::to_string(n);
    // The explicit length keeps zero bytes in the replacement, where a C string would stop at the
    // first one.
    return std::string(reinterpret_cast<const char*>(b.bytes), static_cast<size_t>(n));
}

std::string from_hex(const std::string& hex) {
    std::string out;
    // Writing the bound as i + 1 < size keeps it right for an empty string, where size() - 1 would
    // wrap around. A leftover odd digit is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(field);
    // getline yields no field after a final tab: "a\tb\t" gives only "a" and "b". The empty third
    // field is added here, so a row whose last column is empty still has its full count.
    if (!line.empty() && line.back() == '\t') fields.push_back("");
    return fields;
}

}  // namespace

// Every strategy against tools/gen_strategy_vectors.py, whose answers come from Python's codecs,
// base64, quopri and html.entities.
TEST(encode_strategies_test, matches_python_vectors) {
    std::ifstream in(std::string(MOJISIFT_SOURCE_DIR) + "/tests/vectors/encode_strategies.tsv");
    ASSERT_TRUE(in) << "tests/vectors/encode_strategies.tsv is missing";
    std::string line;
    int rows = 0;
    std::set<int> strategies_seen;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split_tabs(line);
        ASSERT_EQ(f.size(), 5u) << line;
        int strategy = std::stoi(f[0]);
        // Has to stop the test, because the index is used on the name table right after.
        ASSERT_TRUE(strategy >= 0 && strategy < 28) << line;
        EXPECT_STREQ(charconv_encode_strategy_names[strategy], f[1].c_str());
        uint32_t cp = static_cast<uint32_t>(std::stoul(f[2], nullptr, 16));
        // The word is kept as it is, since from_hex would make stoi throw on "re".
        std::string expected = f[4] == "refused" ? f[4] : from_hex(f[4]);
        // Starts false, so the check below passes only if apply() really reported an intact guard.
        bool guard_ok = false;
        EXPECT_EQ(apply(strategy, cp, from_hex(f[3]), &guard_ok), expected) << line;
        EXPECT_TRUE(guard_ok) << "wrote past 64 bytes: " << line;
        strategies_seen.insert(strategy);
        ++rows;
    }
    // With the range check above, 28 distinct values mean that every index from 0 to 27 occurs in
    // the file.
    EXPECT_EQ(strategies_seen.size(), 28u);
    // A floor on the total, 560 rows, and not on the rows of a single strategy.
    EXPECT_GE(rows, 28 * 20);
}

TEST(encode_strategies_test, refuses_strict_and_unknown_indexes) {
    // Strict, the values just outside 0 to 27 on both sides, and the extremes of the type.
    const int32_t refusing[] = {0, -1, 28, 29, INT32_MIN, INT32_MAX};
    for (int32_t strategy : refusing) {
        EXPECT_EQ(apply(strategy, 0xE9, "\xC3\xA9"), "refused") << strategy;
        EXPECT_EQ(apply(strategy, kInvalid, "\xFF"), "refused") << strategy;
    }
    // Every other index gives something, at worst an empty replacement.
    for (int32_t strategy = 1; strategy < 28; ++strategy)
        EXPECT_NE(apply(strategy, kInvalid, "\xFF"), "refused") << strategy;
}

TEST(encode_strategies_test, empty_replacements) {
    struct Case {
        int32_t strategy;
        int32_t seq_len;
        const char* expected;
    };
    // zwsp and skip write nothing; per-byte forms of a non-positive length write nothing, and
    // base64 of nothing is the bare frame.
    const Case cases[] = {
        {4, 2, ""},  {6, 2, ""},   {11, 0, ""}, {11, -1, ""}, {12, 0, ""},
        {13, -5, ""}, {26, 0, ""}, {25, 0, "[base64:]"}, {25, -1, "[base64:]"},
    };
    for (const Case& c : cases) {
        // Calls the strategy directly, because apply() takes the length from a string and so
        // cannot pass a negative one.
        GuardedBuffer b;
        const uint8_t seq[] = {0xC3, 0xA9};
        // With a non-positive length the pointer is null, so a strategy that read the sequence
        // anyway would most likely crash here.
        int32_t n = apply_encode_strategy(c.strategy, 0xE9, c.seq_len > 0 ? seq : nullptr,
                                          c.seq_len, b.bytes);
        // Must come before the cast below, which would turn a negative result into a huge length.
        ASSERT_GE(n, 0) << c.strategy;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.bytes), static_cast<size_t>(n)),
                  c.expected)
            << "strategy " << c.strategy << " length " << c.seq_len;
    }
}

// Callers hand over at most 4 bytes; a longer sequence must not run past the 64-byte buffer.
TEST(encode_strategies_test, long_sequence_stays_within_buffer) {
    const std::string twelve(12, '\xAB');   // "%25AB" x 12 = 60 bytes: fits
    const std::string thirteen(13, '\xAB'); // 65 bytes: does not
    bool guard_ok = false;
    EXPECT_EQ(apply(12, kInvalid, twelve, &guard_ok).size(), 60u);
    EXPECT_TRUE(guard_ok);
    EXPECT_EQ(apply(12, kInvalid, thirteen, &guard_ok), "refused");
    EXPECT_TRUE(guard_ok);
    // The frame "[base64:]" takes 9 bytes. 39 input bytes make 13 groups of 4 digits, 52 + 9 = 61,
    // which fits; a 40th byte opens a 14th group, 56 + 9 = 65, one too many.
    EXPECT_EQ(apply(25, kInvalid, std::string(39, 'x'), &guard_ok).size(), 61u);
    EXPECT_EQ(apply(25, kInvalid, std::string(40, 'x'), &guard_ok), "refused");
    EXPECT_TRUE(guard_ok);
}

TEST(encode_strategies_test, names_and_alphabet) {
    EXPECT_STREQ(charconv_encode_strategy_names[0], "strict");
    EXPECT_STREQ(charconv_encode_strategy_names[27], "ncr_decimal");
    std::set<std::string> names(charconv_encode_strategy_names, charconv_encode_strategy_names + 28);
    // The set compares contents, so a name used twice would lower the count.
    EXPECT_EQ(names.size(), 28u);
    // The order matters as much as the set: a digit's position is its 6-bit value, from A for 0 to
    // / for 63.
    EXPECT_STREQ(b64, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}

TEST(encode_strategies_test, transliteration_table_shape) {
    std::set<uint32_t> seen;
    int n = 0;
    // The table ends at the entry with a null text, which is not counted in n.
    for (const charconv_translit_entry* e = charconv_translit_table; e->text; ++e, ++n) {
        EXPECT_TRUE(seen.insert(e->codepoint).second) << "twice: " << std::hex << e->codepoint;
        size_t len = std::strlen(e->text);
        // At least one character, so no entry replaces its code point with nothing.
        EXPECT_TRUE(len >= 1 && len <= 4) << std::hex << e->codepoint;
        for (size_t i = 0; i < len; ++i)
            EXPECT_TRUE(e->text[i] >= 0x20 && e->text[i] < 0x7F) << std::hex << e->codepoint;
    }
    EXPECT_EQ(n, 304);
    // Groups in order: Latin-1 letters first, the symbols last.
    EXPECT_EQ(charconv_translit_table[0].codepoint, 0xC0u);
    EXPECT_EQ(charconv_translit_table[303].codepoint, 0xA5u);
    EXPECT_STREQ(charconv_translit_table[303].text, "JPY");
}

TEST(encode_strategies_test, html_entity_table_shape) {
    std::vector<const charconv_html_entity*> all;
    for (const charconv_html_entity* e = charconv_html_entities; e->name; ++e) all.push_back(e);
    // Stops the test on a wrong count, since the checks below index up to 252: 5 markup
    // characters, 96 from nbsp to yuml, and 152 after them.
    ASSERT_EQ(all.size(), 253u);

    const char* first[] = {"quot", "amp", "apos", "lt", "gt", "nbsp"};
    for (size_t i = 0; i < 6; ++i) EXPECT_STREQ(all[i]->name, first[i]) << i;
    // nbsp..yuml are U+00A0..U+00FF in order, then the rest by code point.
    for (uint32_t i = 0; i < 96; ++i) EXPECT_EQ(all[5 + i]->codepoint, 0xA0 + i);
    EXPECT_STREQ(all[100]->name, "yuml");
    EXPECT_STREQ(all[101]->name, "OElig");
    EXPECT_EQ(all[101]->codepoint, 0x152u);
    EXPECT_STREQ(all[252]->name, "diams");
    EXPECT_EQ(all[252]->codepoint, 0x2666u);
    // Starts at 102 so that the first comparison is with OElig at 101. Strictly rising values also
    // exclude duplicates in this part.
    for (size_t i = 102; i < all.size(); ++i)
        EXPECT_LT(all[i - 1]->codepoint, all[i]->codepoint) << all[i]->name;

    // Checked in both directions: a code point has one name, and a name stands for one code point.
    std::set<uint32_t> codepoints;
    std::set<std::string> names;
    for (const charconv_html_entity* e : all) {
        EXPECT_TRUE(codepoints.insert(e->codepoint).second) << e->name;
        EXPECT_TRUE(names.insert(e->name).second) << e->name;
    }
    // HTML 4.01's angle brackets, not HTML5's.
    EXPECT_EQ(apply(9, 0x2329, "\xE2\x8C\xA9"), "&lang;");
    // 27E8 is 10216 in decimal; with no name in the table, the strategy falls back to the numeric
    // form.
    EXPECT_EQ(apply(9, 0x27E8, "\xE2\x9F\xA8"), "&#10216;");
}

// The committed tables and vectors are what the generators write today. Needs python3.
TEST(encode_strategies_test, generated_files_are_current) {
    // A trial run of the interpreter, so a machine without it skips the test instead of reporting
    // the files as outdated.
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string tools = std::string("python3 ") + MOJISIFT_SOURCE_DIR + "/tools/";
    EXPECT_EQ(std::system((tools + "gen_strategy_tables.py --check").c_str()), 0);
    EXPECT_EQ(std::system((tools + "gen_strategy_vectors.py --check").c_str()), 0);
}
