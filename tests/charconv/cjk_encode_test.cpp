// Tests of the East Asian encoders: each codec's rules, ISO-2022-JP shifts, the GB18030 four-byte
// form, the strategy and the flag, capacity, and round trips through the decoders.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "charconv.h"
#include "encode_test_util.h"
#include "tables/cjk_tables.h"

using namespace encode_test;

namespace {

constexpr int32_t strict = 0;
constexpr int32_t replacement_question = 1;
constexpr int32_t skip = 6;
constexpr int32_t html_decimal = 7;

// The eight registry entries of kinds 10 to 16 (GBK and GB2312 share kind 13).
const char* const cjk_entries[] = {"Shift_JIS", "EUC-JP",  "ISO-2022-JP", "GBK",
                                   "GB2312",    "GB18030", "Big5",        "EUC-KR"};

std::string u_plus(uint32_t cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", cp);
    return buf;
}

// Decodes strictly with the matching decoder; "(none)" when it fails.
std::string decode(const charconv_encoding* enc, const std::string& bytes) {
    uint8_t out[64];
    int32_t errors = 0;
    const int32_t n = charconv_decode(enc, reinterpret_cast<const uint8_t*>(bytes.data()),
                                      static_cast<int32_t>(bytes.size()), out, sizeof out, strict,
                                      &errors);
    if (n < 0 || errors != 0) return "(none)";
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

// ---------------------------------------------------------------------------------------------
// Cell numbers read back from the bytes, with the decoders' byte ranges; -1 when the bytes are
// not a double-byte code of that layout. Written from the decoding side, not the encoding side.

int32_t shift_jis_cell(std::string_view b) {
    if (b.size() != 2) return -1;
    const int lead = static_cast<uint8_t>(b[0]), trail = static_cast<uint8_t>(b[1]);
    if (!((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC))) return -1;
    if (trail < 0x40 || trail > 0xFC || trail == 0x7F) return -1;
    return (lead - (lead <= 0x9F ? 0x81 : 0xC1)) * 188 + trail - (trail <= 0x7E ? 0x40 : 0x41);
}

int32_t row_cell_94(std::string_view b, int base) {
    if (b.size() != 2) return -1;
    const int lead = static_cast<uint8_t>(b[0]), trail = static_cast<uint8_t>(b[1]);
    if (lead < base || lead > base + 93 || trail < base || trail > base + 93) return -1;
    return (lead - base) * 94 + trail - base;
}

int32_t euc_jp_cell(std::string_view b) { return row_cell_94(b, 0xA1); }

int32_t euc_jp_0212_cell(std::string_view b) {
    if (b.size() != 3 || static_cast<uint8_t>(b[0]) != 0x8F) return -1;
    return row_cell_94(b.substr(1), 0xA1);
}

int32_t iso2022jp_cell(std::string_view b) {
    if (b.size() != 8 || b.substr(0, 3) != "\x1b$B" || b.substr(5) != "\x1b(B") return -1;
    return row_cell_94(b.substr(3, 2), 0x21);
}

int32_t gbk_cell(std::string_view b) {
    if (b.size() != 2) return -1;
    const int lead = static_cast<uint8_t>(b[0]), trail = static_cast<uint8_t>(b[1]);
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F) return -1;
    return (lead - 0x81) * 190 + trail - (trail <= 0x7E ? 0x40 : 0x41);
}

int32_t big5_cell(std::string_view b) {
    if (b.size() != 2) return -1;
    const int lead = static_cast<uint8_t>(b[0]), trail = static_cast<uint8_t>(b[1]);
    if (lead < 0x81 || lead > 0xFE) return -1;
    if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return -1;
    return (lead - 0x81) * 157 + trail - (trail <= 0x7E ? 0x40 : 0x62);
}

int32_t euc_kr_cell(std::string_view b) {
    if (b.size() != 2) return -1;
    const int lead = static_cast<uint8_t>(b[0]), trail = static_cast<uint8_t>(b[1]);
    if (lead < 0x81 || lead > 0xFE || trail < 0x41 || trail > 0xFE) return -1;
    return (lead - 0x81) * 190 + trail - 0x41;
}

// The linear value of a GB18030 four-byte code, or -1.
int64_t gb18030_linear(std::string_view b) {
    if (b.size() != 4) return -1;
    const int b0 = static_cast<uint8_t>(b[0]), b1 = static_cast<uint8_t>(b[1]);
    const int b2 = static_cast<uint8_t>(b[2]), b3 = static_cast<uint8_t>(b[3]);
    if (b0 < 0x81 || b0 > 0xFE || b2 < 0x81 || b2 > 0xFE) return -1;
    if (b1 < 0x30 || b1 > 0x39 || b3 < 0x30 || b3 > 0x39) return -1;
    return ((b0 - 0x81) * 10 + (b1 - 0x30)) * 1260 + (b2 - 0x81) * 10 + (b3 - 0x30);
}

// The Private Use characters that fall into the gaps of the GB18030 four-byte runs: the two-byte
// area held them in the 2000 edition and holds other characters now (A3A0 is U+3000, A6D9 to
// A6F3 are the vertical forms U+FE10 to U+FE19, A8BC is U+1E3F, FE59 and seven more cells are the
// ideographs U+9FB4 to U+9FBB).
const uint32_t gb18030_gap[] = {0xE5E5, 0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792,
                                0xE793, 0xE794, 0xE795, 0xE796, 0xE7C7, 0xE81E, 0xE826,
                                0xE82B, 0xE82C, 0xE832, 0xE843, 0xE854, 0xE864};

// ---------------------------------------------------------------------------------------------

struct CodeCase {
    const char* encoding;
    std::u32string text;
    const char* expected;  // hex
};

TEST(cjk_encode_test, characters_map_to_their_codes) {
    const CodeCase cases[] = {
        // Shift_JIS: JIS X 0201 Roman, half-width katakana, then the CP932 double-byte set.
        {"Shift_JIS", U"A\x7F", "41 7f"},
        {"Shift_JIS", U"\u00A5\u203E", "5c 7e"},  // yen sign and overline
        {"Shift_JIS", U"\\~", "5c 7e"},           // and backslash and tilde on the same bytes
        {"Shift_JIS", U"\uFF61\uFF71\uFF9F", "a1 b1 df"},
        {"Shift_JIS", U"\u3042\u65E5", "82 a0 93 fa"},
        {"Shift_JIS", U"\u00D7\u00F7", "81 7e 81 80"},  // trail bytes step over 0x7F
        {"Shift_JIS", U"\u6ECC\u6F3E", "9f fc e0 40"},  // lead bytes step over 0xA0 to 0xDF
        {"Shift_JIS", U"\uFF3C\uFF5E\u2225", "81 5f 81 60 81 61"},
        // Held twice or three times in CP932: the lowest cell wins (row 2 before row 13, the
        // NEC-selected rows 89 to 92 before the IBM rows 115 to 119).
        {"Shift_JIS", U"\u2252\u2170\u9ED1\uFFE2", "81 e0 ee ef ee ec 81 ca"},
        // EUC-JP.
        {"EUC-JP", U"\\~", "5c 7e"},
        {"EUC-JP", U"\u3042\u65E5", "a4 a2 c6 fc"},
        {"EUC-JP", U"\uFF61\uFF71\uFF9F", "8e a1 8e b1 8e df"},
        {"EUC-JP", U"\u4E02\u00A6", "8f b0 a1 8f a2 c3"},  // JIS X 0212
        {"EUC-JP", U"\uFF5E", "a1 c1"},  // JIS X 0208 before JIS X 0212's 8F A2 B7
        {"EUC-JP", U"\u2460\u2116", "ad a1 ad e2"},  // CP932's row 13 in EUC form
        {"EUC-JP", U"\u2170", "fc f1"},              // and its row 92
        // GBK and GB2312 alike: the whole GBK / GB18030 two-byte area.
        {"GBK", U"\u4E2D\u20AC\u3000", "d6 d0 a2 e3 a1 a1"},  // U+3000 also at A3A0
        {"GBK", U"\u4E02\u4E8A\u4E90", "81 40 81 7e 81 80"},
        {"GBK", U"\uE000\u1E3F\uFE10\u9FB4", "aa a1 a8 bc a6 d9 fe 59"},
        {"GB2312", U"\u4E2D\u20AC\u4E02", "d6 d0 a2 e3 81 40"},
        {"GB18030", U"\u4E2D\u20AC\u3000\u1E3F", "d6 d0 a2 e3 a1 a1 a8 bc"},
        // GB18030 four-byte form.
        {"GB18030", U"\x80", "81 30 81 30"},
        {"GB18030", U"\u00A5", "81 30 84 36"},
        {"GB18030", U"\uFFFF", "84 31 a4 39"},
        {"GB18030", U"\U00010000", "90 30 81 30"},
        {"GB18030", U"\U0001F600", "94 39 fc 36"},
        {"GB18030", U"\U0010FFFF", "e3 32 9a 35"},
        {"GB18030", U"\u0452\u2010", "81 30 d3 30 a9 5c"},  // a run's first, a two-byte code
        // Big5 with HKSCS.
        {"Big5", U"\u4E2D\u4E00\u20AC", "a4 a4 a4 40 a3 e1"},
        {"Big5", U"\u624D\u4E11", "a4 7e a4 a1"},  // trail bytes 0x7E, then 0xA1
        {"Big5", U"\u43F0\U00027267\u79D4", "87 40 87 45 fe fe"},
        // Held twice: the lower cell wins, also inside the HKSCS lead bytes 0x87 to 0xA0.
        {"Big5", U"\u7BB8\u2550\u5341", "8e 69 a2 a4 a2 cc"},
        // EUC-KR: KS X 1001 and the CP949 extension.
        {"EUC-KR", U"\uAC00\uAC02\u3000", "b0 a1 81 41 a1 a1"},
        {"EUC-KR", U"\uAC34\uAC35\uD7A3\uFFE6", "81 5a 81 61 c6 52 a3 dc"},
    };
    for (const CodeCase& c : cases) {
        const charconv_encoding* enc = entry(c.encoding);
        // Behind 0 to 2 ASCII bytes, to catch offset faults.
        for (const char* pad : {"", "a", "ab"}) {
            SCOPED_TRACE(std::string(c.encoding) + " " + to_hex(utf8(c.text)) + " pad " + pad);
            const Encoded r = encode(enc, pad + utf8(c.text), strict);
            EXPECT_EQ(to_hex(r.bytes), to_hex(pad + h(c.expected)));
            EXPECT_EQ(r.errors, 0);
        }
    }
}

struct NoCodeCase {
    const char* encoding;
    uint32_t cp;
};

TEST(cjk_encode_test, characters_without_a_code_go_to_the_strategy) {
    const NoCodeCase cases[] = {
        {"Shift_JIS", 0x4E02},  {"Shift_JIS", 0xE000},  {"Shift_JIS", 0x0080},
        {"Shift_JIS", 0x1F600}, {"EUC-JP", 0x00A5},     {"EUC-JP", 0x203E},
        {"EUC-JP", 0xE000},     {"EUC-JP", 0x1F600},    {"ISO-2022-JP", 0xFF71},
        {"ISO-2022-JP", 0x4E02}, {"ISO-2022-JP", 0x00A5}, {"ISO-2022-JP", 0x203E},
        {"GBK", 0x0080},        {"GBK", 0x00A5},        {"GBK", 0xE5E5},
        {"GBK", 0x1F600},       {"GB2312", 0x10000},    {"Big5", 0x0080},
        {"Big5", 0xAC00},       {"Big5", 0x1F600},      {"EUC-KR", 0x4E02},
        {"EUC-KR", 0x1F600},    {"EUC-KR", 0x0080},
        // Beyond the end of their four-byte run: no code rather than another character's.
        {"GB18030", 0xE5E5},    {"GB18030", 0xE78D},    {"GB18030", 0xE7C7},
        {"GB18030", 0xE864},
    };
    for (const NoCodeCase& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + u_plus(c.cp));
        const charconv_encoding* enc = entry(c.encoding);
        const std::string in = "a" + utf8(c.cp) + "b";

        const Encoded refused = encode(enc, in, strict);
        EXPECT_EQ(refused.len, -1);
        EXPECT_EQ(refused.errors, 1);

        const Encoded question = encode(enc, in, replacement_question);
        EXPECT_EQ(question.bytes, "a?b");
        EXPECT_EQ(question.errors, 1);

        const Encoded html = encode(enc, in, html_decimal);
        EXPECT_EQ(html.bytes, "a&#" + std::to_string(c.cp) + ";b");
        EXPECT_EQ(html.errors, 1);

        const Encoded skipped = encode(enc, in, skip);
        EXPECT_EQ(skipped.len, 2);
        EXPECT_EQ(skipped.bytes, "ab");
        EXPECT_EQ(skipped.errors, 1);  // a flag, even when nothing was written
    }
}

TEST(cjk_encode_test, invalid_input_disappears_without_the_flag) {
    // A stray continuation byte, FF, a sequence cut short by the next byte, a surrogate, an
    // overlong form and a lead byte at the very end.
    const std::string in = "a\x80\xFF" "b\xE3\x81" "c\xED\xA0\x80\xC0\xAF" "d\xF0\x9F";
    for (const char* name : cjk_entries) {
        SCOPED_TRACE(name);
        const charconv_encoding* enc = entry(name);
        const Encoded r = encode(enc, in, strict);
        EXPECT_EQ(r.bytes, "abcd");
        EXPECT_EQ(r.errors, 0);

        const Encoded empty = encode(enc, "", strict);
        EXPECT_EQ(empty.len, 0);
        EXPECT_EQ(empty.errors, 0);
    }
}

struct ShiftCase {
    int32_t strategy;
    std::u32string text;
    const char* expected;  // hex
    int32_t errors;
};

TEST(cjk_encode_test, iso2022jp_escape_sequences) {
    // ESC $ B is 1b 24 42, ESC ( B is 1b 28 42.
    const ShiftCase cases[] = {
        {strict, U"a\n", "61 0a", 0},  // ASCII alone: no escape sequence at all
        {strict, U"\x1B\x0E\x0F", "1b 0e 0f", 0},  // controls pass as they are
        {strict, U"\u3042", "1b 24 42 24 22 1b 28 42", 0},
        {strict, U"\u3042a", "1b 24 42 24 22 1b 28 42 61", 0},
        {strict, U"a\u3042", "61 1b 24 42 24 22 1b 28 42", 0},
        {strict, U"\u3042\u3044", "1b 24 42 24 22 24 24 1b 28 42", 0},  // one shift for a run
        {strict, U"\u3042 \u3044", "1b 24 42 24 22 1b 28 42 20 1b 24 42 24 24 1b 28 42", 0},
        {strict, U"\u2460\u2170", "1b 24 42 2d 21 7c 71 1b 28 42", 0},  // CP932 rows 13 and 92
        // Replacements are written in ASCII mode, even empty ones.
        {replacement_question, U"\u3042\u4E02", "1b 24 42 24 22 1b 28 42 3f", 1},
        {replacement_question, U"\u3042\uFF71\u3044",
         "1b 24 42 24 22 1b 28 42 3f 1b 24 42 24 24 1b 28 42", 1},
        {skip, U"\u3042\u00A5\u3044", "1b 24 42 24 22 1b 28 42 1b 24 42 24 24 1b 28 42", 1},
        {html_decimal, U"\u4E02", "26 23 31 39 39 37 30 3b", 1},  // "&#19970;", no shift
        {replacement_question, U"\u203Ea", "3f 61", 1},
    };
    const charconv_encoding* enc = entry("ISO-2022-JP");
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(to_hex(utf8(c.text)));
        const Encoded r = encode(enc, utf8(c.text), c.strategy);
        EXPECT_EQ(to_hex(r.bytes), to_hex(h(c.expected)));
        EXPECT_EQ(r.errors, c.errors);
    }
    // An invalid sequence inside a JIS X 0208 run neither ends the run nor leaves a trace.
    const Encoded r = encode(enc, utf8(U"\u3042") + "\xFF" + utf8(U"\u3044"), strict);
    EXPECT_EQ(to_hex(r.bytes), "1b 24 42 24 22 24 24 1b 28 42");
    EXPECT_EQ(r.errors, 0);
}

struct FitCase {
    const char* encoding;
    int32_t strategy;
    std::u32string text;
};

// The output that fits exactly succeeds; every smaller buffer fails with -1 and no write beyond
// it (the guard bytes of encode() check that), whatever piece would have been cut.
TEST(cjk_encode_test, output_must_fit_whole) {
    const FitCase cases[] = {
        {"Shift_JIS", strict, U"a\u3042\uFF71"},
        {"Shift_JIS", html_decimal, U"\u3042\u4E02"},  // the replacement is the last piece
        {"EUC-JP", strict, U"\u4E02a\uFF71"},           // three bytes, then two
        {"ISO-2022-JP", strict, U"a\u3042"},            // the closing escape sequence
        {"ISO-2022-JP", strict, U"\u3042a"},
        {"ISO-2022-JP", replacement_question, U"\u3042\u4E02"},
        {"GBK", strict, U"\u4E2Da\u20AC"},
        {"GB2312", strict, U"\u4E2D"},
        {"GB18030", strict, U"\x80\U00010000a\u4E2D"},  // four-byte codes
        {"Big5", strict, U"\U00027267a"},
        {"EUC-KR", html_decimal, U"\uAC02\u4E02"},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + to_hex(utf8(c.text)));
        const charconv_encoding* enc = entry(c.encoding);
        const std::string in = utf8(c.text);
        const Encoded full = encode(enc, in, c.strategy);
        ASSERT_GT(full.len, 0);
        const Encoded exact = encode(enc, in, c.strategy, full.len);
        EXPECT_EQ(exact.bytes, full.bytes);
        for (int32_t cap = 0; cap < full.len; ++cap) {
            EXPECT_EQ(encode(enc, in, c.strategy, cap).len, -1) << "out_size " << cap;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Round trips over whole tables.

struct TableCodec {
    const char* encoding;
    const cjk_encode_entry* records;
    int32_t record_count;
    const uint32_t* index;
    int32_t cells;
    int32_t (*cell_of)(std::string_view bytes);
    int32_t held_twice;  // characters of the index at more than one cell
};

const TableCodec table_codecs[] = {
    {"Shift_JIS", jis0208_encode, jis0208_encode_count, jis0208_decode, jis0208_cells,
     shift_jis_cell, 396},
    {"EUC-JP", jis0208_encode, jis0208_encode_count, jis0208_decode, jis0208_cells, euc_jp_cell,
     396},
    {"ISO-2022-JP", jis0208_encode, jis0208_encode_count, jis0208_decode, jis0208_cells,
     iso2022jp_cell, 396},
    {"GBK", gb18030_encode, gb18030_encode_count, gb18030_decode, gb18030_cells, gbk_cell,
     1},
    {"GB2312", gb18030_encode, gb18030_encode_count, gb18030_decode, gb18030_cells, gbk_cell,
     1},
    {"GB18030", gb18030_encode, gb18030_encode_count, gb18030_decode, gb18030_cells, gbk_cell,
     1},
    {"Big5", big5_encode, big5_encode_count, big5_decode, big5_cells, big5_cell, 100},
    {"EUC-KR", euc_kr_encode, euc_kr_encode_count, euc_kr_decode, euc_kr_cells, euc_kr_cell,
     0},
};

// Every record encodes, under "strict" and without the flag, to the bytes of its cell, and the
// matching decoder reads those bytes back as the character.
TEST(cjk_encode_test, every_table_record_round_trips) {
    for (const TableCodec& t : table_codecs) {
        SCOPED_TRACE(t.encoding);
        const charconv_encoding* enc = entry(t.encoding);
        int32_t failures = 0;
        for (int32_t i = 0; i < t.record_count && failures < 10; ++i) {
            const cjk_encode_entry& rec = t.records[i];
            const std::string text = utf8(rec.codepoint);
            const Encoded r = encode(enc, text, strict, 16);
            const bool ok = r.errors == 0 && t.cell_of(r.bytes) == rec.pointer &&
                            decode(enc, r.bytes) == text;
            if (!ok) {
                ++failures;
                ADD_FAILURE() << u_plus(rec.codepoint) << " gave " << to_hex(r.bytes)
                              << " (cell " << t.cell_of(r.bytes) << ", record " << rec.pointer
                              << "), decoded " << to_hex(decode(enc, r.bytes));
            }
        }
    }
}

// A character held at several cells of a decode index is written with the lowest of them, and
// every character of the index has a code.
TEST(cjk_encode_test, duplicates_take_the_lowest_cell) {
    for (const TableCodec& t : table_codecs) {
        SCOPED_TRACE(t.encoding);
        const charconv_encoding* enc = entry(t.encoding);
        std::unordered_map<uint32_t, int32_t> lowest;
        std::unordered_map<uint32_t, bool> held_twice;
        int32_t failures = 0;
        for (int32_t cell = 0; cell < t.cells && failures < 10; ++cell) {
            const uint32_t cp = t.index[cell];
            if (cp == 0) continue;
            const auto [it, first] = lowest.emplace(cp, cell);
            if (first) continue;
            held_twice[cp] = true;
            const Encoded r = encode(enc, utf8(cp), strict, 16);
            if (t.cell_of(r.bytes) != it->second) {
                ++failures;
                ADD_FAILURE() << u_plus(cp) << " at cells " << it->second << " and " << cell
                              << " gave " << to_hex(r.bytes);
            }
        }
        EXPECT_EQ(static_cast<int32_t>(held_twice.size()), t.held_twice);
        EXPECT_EQ(static_cast<int32_t>(lowest.size()), t.record_count);
    }
}

// EUC-JP's second set: a JIS X 0212 character goes after 0x8F unless JIS X 0208 has it; Shift_JIS
// and ISO-2022-JP have no JIS X 0212 and hand the others to the strategy.
TEST(cjk_encode_test, jis0212_only_in_euc_jp) {
    std::unordered_map<uint32_t, int32_t> in_jis0208;
    for (int32_t i = 0; i < jis0208_encode_count; ++i)
        in_jis0208.emplace(jis0208_encode[i].codepoint, jis0208_encode[i].pointer);
    const charconv_encoding* euc_jp = entry("EUC-JP");
    const charconv_encoding* shift_jis = entry("Shift_JIS");
    const charconv_encoding* iso2022jp = entry("ISO-2022-JP");
    int32_t shared = 0;
    int32_t failures = 0;
    for (int32_t i = 0; i < jis0212_encode_count && failures < 10; ++i) {
        const cjk_encode_entry& rec = jis0212_encode[i];
        const std::string text = utf8(rec.codepoint);
        const Encoded r = encode(euc_jp, text, strict, 16);
        const auto found = in_jis0208.find(rec.codepoint);
        bool ok = r.errors == 0 && decode(euc_jp, r.bytes) == text;
        if (found != in_jis0208.end()) {
            ++shared;
            ok = ok && euc_jp_cell(r.bytes) == found->second;
        } else {
            ok = ok && euc_jp_0212_cell(r.bytes) == rec.pointer &&
                 encode(shift_jis, text, strict, 16).len == -1 &&
                 encode(iso2022jp, text, strict, 16).len == -1;
        }
        if (!ok) {
            ++failures;
            ADD_FAILURE() << u_plus(rec.codepoint) << " gave " << to_hex(r.bytes);
        }
    }
    EXPECT_GT(shared, 0);
}

// Every BMP character from U+0080 without a two-byte code gets a four-byte code that decodes back
// to it, except exactly the characters in the gaps between runs; supplementary characters count
// on from 189000 (sampled, with both ends).
TEST(cjk_encode_test, gb18030_four_byte_form) {
    const charconv_encoding* enc = entry("GB18030");
    std::vector<bool> two_byte(0x10000, false);
    for (int32_t i = 0; i < gb18030_encode_count; ++i) two_byte[gb18030_encode[i].codepoint] = true;

    std::vector<uint32_t> without_code;
    int32_t four_byte = 0;
    int32_t failures = 0;
    for (uint32_t cp = 0x80; cp < 0x10000 && failures < 10; ++cp) {
        if ((cp >= 0xD800 && cp <= 0xDFFF) || two_byte[cp]) continue;
        const std::string text = utf8(cp);
        const Encoded r = encode(enc, text, strict, 16);
        if (r.len < 0) {
            without_code.push_back(cp);
            continue;
        }
        ++four_byte;
        const int64_t m = gb18030_linear(r.bytes);
        if (r.errors != 0 || m < 0 || m > 39419 || decode(enc, r.bytes) != text) {
            ++failures;
            ADD_FAILURE() << u_plus(cp) << " gave " << to_hex(r.bytes) << ", decoded "
                          << to_hex(decode(enc, r.bytes));
        }
    }
    EXPECT_EQ(without_code, std::vector<uint32_t>(std::begin(gb18030_gap), std::end(gb18030_gap)));
    // Pointers 0 to 39419 hold 39420 BMP characters; U+1E3F, the ten vertical forms U+FE10 to
    // U+FE19 and U+9FB4 to U+9FBB have two-byte codes as well, and those are used.
    EXPECT_EQ(four_byte, 39420 - 19);

    std::vector<uint32_t> supplementary;
    for (uint32_t cp = 0x10000; cp < 0x10FFFF; cp += 61) supplementary.push_back(cp);
    supplementary.push_back(0x10FFFF);
    for (uint32_t cp : supplementary) {
        const std::string text = utf8(cp);
        const Encoded r = encode(enc, text, strict, 16);
        if (r.errors != 0 || gb18030_linear(r.bytes) != 189000 + (cp - 0x10000) ||
            decode(enc, r.bytes) != text) {
            ADD_FAILURE() << u_plus(cp) << " gave " << to_hex(r.bytes);
            if (++failures >= 10) break;
        }
    }
}

}  // namespace
