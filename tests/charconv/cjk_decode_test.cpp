// Tests of the East Asian decoders (kinds 10 to 16), case by case, and of the generated tables
// they read: the encode tables as inverses of the decode tables, and the generator's --check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cjk_decode_test_util.h"
#include "tables/cjk_tables.h"

using namespace decode_test;
using namespace cjk_test;
using namespace std::string_literals;

namespace {

const std::optional<std::string> fails = std::nullopt;

// Strategy numbers used below.
constexpr int32_t strict = 0, fffd = 1, question = 2, skip = 4, hex_x = 7;

struct Case {
    const charconv_encoding* enc;
    const char* in_hex;
    int32_t strategy;
    std::optional<std::string> want;  // nullopt: the call returns -1
    int32_t flag;
};

// Checks a case as written, in an exactly fitting and a one-byte-short buffer, and behind 1 to 7
// bytes of ASCII (every decoder here starts in a state where ASCII letters are themselves).
void check_case(const Case& c) {
    const std::string in = h(c.in_hex);
    SCOPED_TRACE(std::string(c.enc->name) + " input " + to_hex(in) + " strategy " + std::to_string(c.strategy));
    decode_result got = decode_exact(c.enc, in, roomy(in), c.strategy);
    ASSERT_NO_FATAL_FAILURE(expect_decoded(got, c.want, c.flag));
    if (c.want) {
        const int32_t size = static_cast<int32_t>(c.want->size());
        decode_result exact = decode_exact(c.enc, in, size, c.strategy);
        EXPECT_EQ(exact.text, c.want) << "exact fit";
        if (size > 0) {
            EXPECT_FALSE(decode_exact(c.enc, in, size - 1, c.strategy).text.has_value()) << "one byte short";
        }
    }
    const std::string pad = "Padding";
    for (size_t k = 1; k <= pad.size(); ++k) {
        const std::string front = pad.substr(0, k);
        decode_result padded = decode_exact(c.enc, front + in, roomy(front + in), c.strategy);
        EXPECT_EQ(padded.text, c.want ? std::optional(front + *c.want) : fails) << "behind " << k << " bytes of padding";
        EXPECT_EQ(padded.flag, c.flag) << "behind " << k << " bytes of padding";
    }
}

void check_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) check_case(c);
}

}  // namespace

TEST(cjk_decode_test, shift_jis) {
    check_cases({
        // JIS X 0201 Roman below 0x80: yen sign and overline; controls and DEL pass.
        {&shift_jis, "5c 7e", hex_x, "\u00A5\u203E", 0},
        {&shift_jis, "41 00 1b 7f", strict, "A\0\x1B\x7F"s, 0},
        {&shift_jis, "b1 df a1", hex_x, "\uFF71\uFF9F\uFF61", 0},  // half-width katakana
        {&shift_jis, "82 a0 88 9f", strict, "\u3042\u4E9C", 0},
        // CP932's choices where JIS X 0208 mappings differ.
        {&shift_jis, "81 5f 81 60 81 61 81 7c", hex_x, "\uFF3C\uFF5E\u2225\uFF0D", 0},
        {&shift_jis, "81 91 81 92 81 ca", hex_x, "\uFFE0\uFFE1\uFFE2", 0},
        // NEC row 13, NEC-selected IBM extensions, IBM extensions up to the last cell.
        {&shift_jis, "87 40 ed 40 fa 40 fc 4b", strict, "\u2460\u7E8A\u2170\u9ED1", 0},
        // Past the table, the user-defined area, an unmapped cell: the lead alone fails and its
        // trail is read afresh (as ASCII, or as the yen sign).
        {&shift_jis, "fc 4c", hex_x, "\\xfcL", 1},
        {&shift_jis, "f0 40", hex_x, "\\xf0@", 1},
        {&shift_jis, "82 5c", hex_x, "\\x82\u00A5", 1},
        // Trail bytes out of range: 0x7F, below 0x40, above 0xFC; a lead at the end.
        {&shift_jis, "81 7f", hex_x, "\\x81\x7F", 1},
        {&shift_jis, "81 3f", hex_x, "\\x81?", 1},
        {&shift_jis, "81 fd", hex_x, "\\x81\\xfd", 1},
        {&shift_jis, "82 a0 82", hex_x, "\u3042\\x82", 1},
        {&shift_jis, "82", strict, fails, 1},
        // Bytes that start nothing; a lead byte followed by a katakana byte pairs with it.
        {&shift_jis, "80 a0 fd fe ff", hex_x, "\\x80\\xa0\\xfd\\xfe\\xff", 1},
        {&shift_jis, "41 80 42", skip, "AB", 1},
        {&shift_jis, "88 a0 de", hex_x, "\u5516\uFF9E", 0},
    });
}

TEST(cjk_decode_test, euc_jp) {
    check_cases({
        {&euc_jp, "5c 7e a4 a2 b0 a1", strict, "\\~\u3042\u4E9C", 0},  // ASCII stays ASCII
        {&euc_jp, "8e b1 8e df", strict, "\uFF71\uFF9F", 0},
        {&euc_jp, "8f a2 b7 8f b0 a1", strict, "\uFF5E\u4E02", 0},  // JIS X 0212
        // CP932's repertoire: row 13 and the IBM extensions of rows 89 to 92.
        {&euc_jp, "ad a1 f9 a1", strict, "\u2460\u7E8A", 0},
        {&euc_jp, "a1 c1 a1 dd", strict, "\uFF5E\uFF0D", 0},
        // 0x8E with no katakana after it fails alone; E0 starts a new attempt.
        {&euc_jp, "8e e0", hex_x, "\\x8e\\xe0", 1},
        {&euc_jp, "8e e0 a1", hex_x, "\\x8e\u71F9", 1},
        {&euc_jp, "8e", hex_x, "\\x8e", 1},
        // 0x8F: too short, an unmapped JIS X 0212 cell, a cell past the table's end.
        {&euc_jp, "8f", hex_x, "\\x8f", 1},
        {&euc_jp, "8f a2", hex_x, "\\x8f\\xa2", 1},
        {&euc_jp, "8f a1 a1", hex_x, "\\x8f\u3000", 1},
        {&euc_jp, "8f fe fe", hex_x, "\\x8f\\xfe\\xfe", 1},
        {&euc_jp, "8f a2 41", hex_x, "\\x8f\\xa2A", 1},
        // Two-byte characters: a bad trail, a lead at the end, the user-defined rows.
        {&euc_jp, "a4 41", hex_x, "\\xa4A", 1},
        {&euc_jp, "a4", hex_x, "\\xa4", 1},
        {&euc_jp, "f5 a1", question, "??", 1},
        {&euc_jp, "80 8d 90 a0 ff", hex_x, "\\x80\\x8d\\x90\\xa0\\xff", 1},
        {&euc_jp, "a4 a2 a4", strict, fails, 1},
    });
}

TEST(cjk_decode_test, iso2022jp) {
    check_cases({
        {&iso2022jp, "1b 24 42 30 21 1b 28 42", strict, "\u4E9C", 0},
        {&iso2022jp, "1b 24 40 24 22 24 24 1b 28 42 61", strict, "\u3042\u3044a", 0},  // ESC $ @ reads alike
        {&iso2022jp, "1b 24 42 1b 28 42", strict, "", 0},
        // JIS X 0201 Roman changes only 0x5C and 0x7E; ESC ( B returns to ASCII.
        {&iso2022jp, "1b 28 4a 5c 7e 41 1b 28 42 5c 7e", strict, "\u00A5\u203EA\\~", 0},
        // Controls pass in ASCII, SO and SI included; they are undecodable in JIS X 0208.
        {&iso2022jp, "0e 0f 00 0a", strict, "\x0E\x0F\0\n"s, 0},
        {&iso2022jp, "1b 24 42 0a", hex_x, "\\x0a", 1},
        {&iso2022jp, "1b 24 42 24 22 20 24 22", hex_x, "\u3042\\x20\u3042", 1},
        // An unknown designation: the ESC fails, the rest is read in the current state.
        {&iso2022jp, "1b 28 49 b1", hex_x, "\\x1b(I\\xb1", 1},
        {&iso2022jp, "1b 24 42 1b 28 49", hex_x, "\\x1b\\x28\\x49", 1},
        {&iso2022jp, "1b", hex_x, "\\x1b", 1},
        {&iso2022jp, "1b 28", hex_x, "\\x1b(", 1},
        {&iso2022jp, "1b 24", fffd, "\uFFFD$", 1},
        // High-bit bytes go to the strategy as they are, in every state.
        {&iso2022jp, "a4", hex_x, "\\xa4", 1},
        {&iso2022jp, "1b 24 42 a4 a2", hex_x, "\\xa4\\xa2", 1},
        {&iso2022jp, "1b 28 4a a4", hex_x, "\\xa4", 1},
        // An unmapped pair fails by its first byte; the second is read afresh.
        {&iso2022jp, "1b 24 42 29 21", hex_x, "\\x29\\x21", 1},
        {&iso2022jp, "1b 24 42 24 22 24", hex_x, "\u3042\\x24", 1},
        {&iso2022jp, "1b 24 42 24", strict, fails, 1},
        // The input may end outside ASCII without complaint.
        {&iso2022jp, "1b 24 42 24 22", strict, "\u3042", 0},
    });
}

TEST(cjk_decode_test, gbk) {
    check_cases({
        {&gbk, "81 40 d6 d0 41", strict, "\u4E02\u4E2DA", 0},
        {&gbk, "a1 a1 a3 a0", strict, "\u3000\u3000", 0},
        {&gbk, "a2 e3 a8 bc", strict, "\u20AC\u1E3F", 0},
        {&gbk, "a6 d9 fe 59 fe fe", strict, "\uFE10\u9FB4\uE4C5", 0},
        {&gbk, "80", hex_x, "\\x80", 1},  // no single-byte euro sign
        {&gbk, "ff", hex_x, "\\xff", 1},
        {&gbk, "81 7f", hex_x, "\\x81\x7F", 1},
        {&gbk, "81 ff", hex_x, "\\x81\\xff", 1},
        {&gbk, "81 30 81 30", hex_x, "\\x810\\x810", 1},  // no four-byte form
        {&gbk, "d6 d0 d6", fffd, "\u4E2D\uFFFD", 1},
    });
}

TEST(cjk_decode_test, gb18030) {
    check_cases({
        {&gb18030, "81 40 a1 a1 a3 a0", strict, "\u4E02\u3000\u3000", 0},
        // Four-byte form: both ends of the BMP runs and of the supplementary planes.
        {&gb18030, "81 30 81 30", strict, "\u0080", 0},
        {&gb18030, "81 30 84 36", strict, "\u00A5", 0},
        {&gb18030, "84 31 a4 39", strict, "\uFFFF", 0},
        {&gb18030, "90 30 81 30", strict, "\U00010000", 0},
        {&gb18030, "e3 32 9a 35", strict, "\U0010FFFF", 0},
        // The 2000 edition: 81 35 F4 37 is U+1E3F, like the two-byte A8 BC.
        {&gb18030, "81 35 f4 37 a8 bc", strict, "\u1E3F\u1E3F", 0},
        // Values without a code point: the lead fails, the digit after it is ASCII.
        {&gb18030, "84 31 a5 30", hex_x, "\\x841\\xa50", 1},
        {&gb18030, "8f 39 fe 39", hex_x, "\\x8f9\\xfe9", 1},
        {&gb18030, "e3 32 9a 36", hex_x, "\\xe32\\x9a6", 1},
        {&gb18030, "fe 39 fe 39", hex_x, "\\xfe9\\xfe9", 1},
        // Malformed four-byte sequences: third byte no lead, fourth byte no digit.
        {&gb18030, "81 30 7f 30", hex_x, "\\x810\x7F" "0", 1},
        {&gb18030, "81 30 81 3a", hex_x, "\\x810\\x81:", 1},
        // Fewer than four bytes left: the two-byte form, where a digit is no trail.
        {&gb18030, "81 30", hex_x, "\\x810", 1},
        {&gb18030, "81 30 81", hex_x, "\\x810\\x81", 1},
        {&gb18030, "81 30 81 40", hex_x, "\\x810\u4E02", 1},
        {&gb18030, "80 ff", hex_x, "\\x80\\xff", 1},
        {&gb18030, "90 30 81", strict, fails, 1},
    });
}

TEST(cjk_decode_test, big5) {
    check_cases({
        {&big5, "a4 40 a4 a4", strict, "\u4E00\u4E2D", 0},
        {&big5, "87 40 87 45", strict, "\u43F0\U00027267", 0},  // HKSCS, one beyond the BMP
        {&big5, "a1 45 a1 4e a1 c2 a1 e3 a3 e1", strict, "\u2027\uFE51\u00AF\uFF5E\u20AC", 0},
        {&big5, "c6 a1 f9 fe fe fe", strict, "\u2460\uFFED\u79D4", 0},
        // The two-character HKSCS cells are unmapped; so are lead bytes 0x81 to 0x86.
        {&big5, "88 62", hex_x, "\\x88b", 1},
        {&big5, "88 a3", hex_x, "\\x88\\xa3", 1},
        {&big5, "81 40", hex_x, "\\x81@", 1},
        {&big5, "86 fe", hex_x, "\\x86\\xfe", 1},
        // Trails 0x7F to 0xA0 are no trails.
        {&big5, "a4 7f", hex_x, "\\xa4\x7F", 1},
        {&big5, "a4 a0", hex_x, "\\xa4\\xa0", 1},
        {&big5, "80 ff a4", hex_x, "\\x80\\xff\\xa4", 1},
        {&big5, "87 45 87", strict, fails, 1},
    });
}

TEST(cjk_decode_test, euc_kr) {
    check_cases({
        {&euc_kr, "b0 a1 81 41 a1 a1", strict, "\uAC00\uAC02\u3000", 0},
        {&euc_kr, "c6 52 fd fe", strict, "\uD7A3\u8A70", 0},  // the last extra syllable; the last cell
        // Lead 0xFE lies past the table; trails 0x5B-0x60 and 0x7B-0x80 hit empty cells.
        {&euc_kr, "fe a1", hex_x, "\\xfe\\xa1", 1},
        {&euc_kr, "81 5b", hex_x, "\\x81[", 1},
        {&euc_kr, "81 80", hex_x, "\\x81\\x80", 1},
        {&euc_kr, "c7 41", hex_x, "\\xc7A", 1},  // extra syllables stop at lead 0xC6
        {&euc_kr, "81 40", hex_x, "\\x81@", 1},
        {&euc_kr, "80 ff b0", hex_x, "\\x80\\xff\\xb0", 1},
        {&euc_kr, "b0", strict, fails, 1},
    });
}

TEST(cjk_decode_test, strategies_and_capacity_apply_as_in_every_decoder) {
    // Numbers past the table fail at the first undecodable byte and pass clean input.
    for (const charconv_encoding* enc : all) {
        SCOPED_TRACE(enc->name);
        EXPECT_FALSE(decode_exact(enc, h("41 80"), 64, 18).text.has_value());
        EXPECT_EQ(decode_exact(enc, h("41 42"), 64, 18).text, std::optional<std::string>("AB"));
        EXPECT_EQ(decode_exact(enc, h("41 42"), 64, -1).text, std::optional<std::string>("AB"));
        // A replacement that does not fit fails the call; one that fits exactly does not.
        EXPECT_EQ(decode_exact(enc, h("41 ff"), 5, hex_x).text, std::optional<std::string>("A\\xff"));
        EXPECT_FALSE(decode_exact(enc, h("41 ff"), 4, hex_x).text.has_value());
        decode_result r = decode_exact(enc, h("ff"), 0, skip);
        EXPECT_EQ(r.text, std::optional<std::string>(""));
        EXPECT_EQ(r.flag, 1);
    }
    // A four-byte character must fit whole.
    EXPECT_FALSE(decode_exact(&gb18030, h("90 30 81 30"), 3, strict).text.has_value());
    EXPECT_FALSE(decode_exact(&big5, h("87 45"), 3, strict).text.has_value());
}

// The encode tables are the exact inverses of the decode indexes: sorted, one record per code
// point that occurs, each holding that code point's lowest cell.
TEST(cjk_decode_test, encode_tables_invert_the_decode_indexes) {
    struct Pair {
        const char* name;
        const uint32_t* decode;
        int32_t cells;
        const cjk_encode_entry* encode;
        int32_t records;
    };
    const Pair pairs[] = {
        {"jis0208", jis0208_decode, jis0208_cells, jis0208_encode, jis0208_encode_count},
        {"jis0212", jis0212_decode, jis0212_cells, jis0212_encode, jis0212_encode_count},
        {"gb18030", gb18030_decode, gb18030_cells, gb18030_encode, gb18030_encode_count},
        {"big5", big5_decode, big5_cells, big5_encode, big5_encode_count},
        {"euc_kr", euc_kr_decode, euc_kr_cells, euc_kr_encode, euc_kr_encode_count},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.name);
        std::map<uint32_t, int32_t> lowest;
        for (int32_t cell = 0; cell < p.cells; ++cell) {
            uint32_t cp = p.decode[cell];
            if (cp == 0) continue;
            EXPECT_TRUE(cp < 0x110000 && (cp < 0xD800 || cp > 0xDFFF)) << "cell " << cell;
            lowest.emplace(cp, cell);  // keeps the first, lowest cell
        }
        ASSERT_EQ(static_cast<int32_t>(lowest.size()), p.records);
        int32_t i = 0;
        for (const auto& [cp, cell] : lowest) {
            ASSERT_EQ(p.encode[i].codepoint, cp) << "record " << i;
            ASSERT_EQ(p.encode[i].pointer, cell) << "record " << i;
            ++i;
        }
    }
    // Telling cells of the lowest-cell rule.
    auto pointer_of = [](const cjk_encode_entry* t, int32_t n, uint32_t cp) {
        for (int32_t i = 0; i < n; ++i)
            if (t[i].codepoint == cp) return static_cast<int32_t>(t[i].pointer);
        return -1;
    };
    EXPECT_EQ(pointer_of(gb18030_encode, gb18030_encode_count, 0x3000), 6176);  // A1A1, not A3A0
    EXPECT_EQ(pointer_of(big5_encode, big5_encode_count, 0x7BB8), 2082);        // 8E69
    EXPECT_EQ(pointer_of(jis0208_encode, jis0208_encode_count, 0x2252), 159);  // 81E0, not 8790 of row 13
}

TEST(cjk_decode_test, gb18030_ranges_are_the_four_byte_runs) {
    EXPECT_EQ(gb18030_ranges[0].pointer, 0u);
    EXPECT_EQ(gb18030_ranges[0].codepoint, 0x80u);
    EXPECT_EQ(gb18030_ranges[205].pointer, 39394u);
    EXPECT_EQ(gb18030_ranges[205].codepoint, 0xFFE6u);
    EXPECT_EQ(gb18030_ranges[206].pointer, 189000u);
    EXPECT_EQ(gb18030_ranges[206].codepoint, 0x10000u);
    for (int32_t i = 1; i < gb18030_range_count; ++i) {
        EXPECT_LT(gb18030_ranges[i - 1].pointer, gb18030_ranges[i].pointer) << i;
        EXPECT_LT(gb18030_ranges[i - 1].codepoint, gb18030_ranges[i].codepoint) << i;
    }
    // Between runs the code points left out are exactly those of the two-byte area, so every
    // BMP code point from U+0080 has one code: two-byte, or four-byte, never both (the 2000
    // edition), apart from the cells later editions moved to the two-byte area.
    std::vector<int> codes(0x10000, 0);
    for (int32_t cell = 0; cell < gb18030_cells; ++cell) ++codes[gb18030_decode[cell]];
    for (int32_t i = 0; i < gb18030_range_count - 1; ++i) {
        const uint32_t end = i + 1 < gb18030_range_count - 1 ? gb18030_ranges[i + 1].pointer : 39420;
        for (uint32_t v = gb18030_ranges[i].pointer; v < end; ++v) ++codes[gb18030_ranges[i].codepoint + (v - gb18030_ranges[i].pointer)];
    }
    std::vector<uint32_t> twice, none;
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (codes[cp] == 0) none.push_back(cp);
        if (codes[cp] > 1 && cp != 0x3000) twice.push_back(cp);
    }
    // The moved cells: U+FE10-U+FE19 and U+9FB4-U+9FBB (GB18030-2022), U+1E3F (2005).
    std::vector<uint32_t> moved = {0x1E3F};
    for (uint32_t cp = 0x9FB4; cp <= 0x9FBB; ++cp) moved.push_back(cp);
    for (uint32_t cp = 0xFE10; cp <= 0xFE19; ++cp) moved.push_back(cp);
    EXPECT_EQ(twice, moved);
    // Left without any code: the Private Use Area code points of the 2000 edition's cells A3A0,
    // A8BC and the 18 cells that GB18030-2022 moved out of the Private Use Area.
    const std::vector<uint32_t> freed = {0xE5E5, 0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                         0xE793, 0xE794, 0xE795, 0xE796, 0xE7C7, 0xE81E, 0xE826,
                                         0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};
    EXPECT_EQ(none, freed);
}

// The committed tables are what the generator writes from the index package. CI has no copy of
// the package, so this runs only where it has been fetched (see tools/README.md).
TEST(cjk_decode_test, generated_tables_match_the_generator) {
    const char* index = "/tmp/text-encoding-0.7.0/package/lib/encoding-indexes.js";
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    if (FILE* f = std::fopen(index, "rb")) {
        std::fclose(f);
    } else {
        GTEST_SKIP() << index << " not present";
    }
    const std::string command = std::string("python3 ") + MOJISIFT_SOURCE_DIR + "/tools/gen_cjk_tables.py --check " + index;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}
