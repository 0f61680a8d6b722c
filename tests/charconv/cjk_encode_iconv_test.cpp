// The East Asian encoders against glibc's iconv at test time: every character of each encode
// table (and of the GB18030 four-byte area), with each expected difference named and explained.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "charconv.h"
#include "encode_test_util.h"
#include "iconv_ref.h"
#include "tables/cjk_tables.h"

using encode_test::entry;
using encode_test::utf8;

namespace {

// A character as UTF-32LE, the form the glibc converters read it in.
std::string utf32le(uint32_t cp) {
    // The braces build the string byte by byte, so zero bytes are kept: U+4E9C becomes 9C 4E 00
    // 00. The charset name fixes the byte order, so no byte order mark is needed.
    return {static_cast<char>(cp), static_cast<char>(cp >> 8), static_cast<char>(cp >> 16),
            static_cast<char>(cp >> 24)};
}

// The bytes glibc writes for the character, each converted from the initial state and flushed
// after it (so ISO-2022-JP returns to ASCII, as our encoder does at the end of its input); nothing
// when glibc has no code for it.
std::optional<std::string> glibc_code(iconv_ref& ref, uint32_t cp) { return ref.convert(utf32le(cp)); }

// Only for failure messages; a missing code prints as words, so it can't be confused with an empty
// result.
std::string to_hex(const std::optional<std::string>& s) { return s ? decode_test::to_hex(*s) : "no code"; }

// Our encoding of one character under "strict", or nothing.
std::optional<std::string> ours(const charconv_encoding* enc, uint32_t cp) {
    const std::string in = utf8(cp);
    // Ample for one character: the longest code handled below is ISO-2022-JP's eight bytes, two
    // escape sequences around a double-byte pair.
    uint8_t out[32];
    int32_t errors = 0;
    // Strategy 0 is "strict", so a character without a code makes the call return a negative
    // number instead of writing a replacement. That is why the error flag isn't looked at
    // afterwards.
    const int32_t n = charconv_encode(enc, reinterpret_cast<const uint8_t*>(in.data()),
                                      static_cast<int32_t>(in.size()), out, sizeof out, 0, &errors);
    if (n < 0) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

// The character the matching decoder reads from bytes, or 0.
uint32_t decoded(const charconv_encoding* enc, const std::optional<std::string>& bytes) {
    if (!bytes) return 0;
    uint8_t out[32];
    int32_t errors = 0;
    const int32_t n = charconv_decode(enc, reinterpret_cast<const uint8_t*>(bytes->data()),
                                      static_cast<int32_t>(bytes->size()), out, sizeof out, 0,
                                      &errors);
    // Three outcomes fold into 0: a failed call, empty output and a flagged error. U+0000 would
    // give 0 as well, so compare the result only with a nonzero character.
    if (n <= 0 || errors != 0) return 0;
    int32_t used = 0;
    const uint32_t cp = charconv_utf8_decode(out, n, &used);
    // Output longer than the first character is refused, so bytes that decode to two characters
    // never pass for the first of them.
    return used == n ? cp : 0;
}

// Covers the Private Use Area of the BMP only; the private use planes 15 and 16 are not counted.
bool is_pua(uint32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

// Reading past the end, or from a missing code, gives 0. The explain functions rely on this to
// fetch lead and trail bytes before they have checked that a code exists or how long it is; 0 then
// falls outside the lead ranges they test.
uint8_t byte_at(const std::optional<std::string>& s, size_t i) {
    return s && i < s->size() ? static_cast<uint8_t>((*s)[i]) : 0;
}

// One character with both encoders' results, as handed to an explain function. It gets there only
// when the two differ, so at most one of them is empty.
struct outcome {
    uint32_t cp;
    std::optional<std::string> ours;
    std::optional<std::string> theirs;
};

// Names the reason for an expected difference, or returns null for an unexplained one.
using explain_fn = std::function<const char*(const outcome& o)>;

// Encodes every character with both (ours under "strict") and checks that each difference has a
// reason and that every reason listed was needed.
void compare(const char* name, const char* charset, const std::vector<uint32_t>& characters,
             const explain_fn& explain, const std::vector<const char*>& reasons) {
    SCOPED_TRACE(std::string(name) + " against glibc " + charset);
    const charconv_encoding* enc = entry(name);
    iconv_ref ref("UTF-32LE", charset);
    // GTEST_SKIP returns from this helper only, not from the test that called it, so a caller that
    // loops over several names goes on to the next.
    if (!ref.exists()) GTEST_SKIP() << "glibc has no " << charset << " converter here";
    // Keyed by the text of the reason, not by its pointer, so equal strings share one count.
    std::map<std::string, int> used;
    int unexplained = 0;
    int agreed = 0;
    for (uint32_t cp : characters) {
        const outcome o{cp, ours(enc, cp), glibc_code(ref, cp)};
        // Two missing codes compare equal, so a character that neither side can write counts as
        // agreement.
        if (o.ours == o.theirs) {
            ++agreed;
            continue;
        }
        if (const char* why = explain(o)) {
            ++used[why];
            continue;
        }
        // Only the first 20 are reported one by one, to keep a broken table from flooding the log;
        // the count goes on and is checked after the loop.
        if (++unexplained <= 20) {
            char label[16];
            std::snprintf(label, sizeof label, "U+%04X", cp);
            ADD_FAILURE() << label << ": ours " << to_hex(o.ours) << ", glibc " << to_hex(o.theirs);
        }
    }
    EXPECT_EQ(unexplained, 0);
    for (const char* why : reasons) {
        // Looking a reason up also inserts it with count 0 if it was never met. After this loop
        // the map therefore holds every listed reason, which the size check below depends on.
        EXPECT_GT(used[why], 0) << "listed difference never met: " << why;
        std::printf("%s vs glibc %s: %d characters differ: %s\n", name, charset, used[why], why);
    }
    // All listed reasons are in the map by now, so a larger size means that explain returned one
    // that is missing from the list.
    EXPECT_EQ(used.size(), reasons.size());
    // Keeps an explain function that is too generous from hiding a broad mismatch: of 1000
    // characters at least 901 must agree outright. An empty character list fails here too, since 0
    // is not greater than 0.
    EXPECT_GT(agreed, static_cast<int>(characters.size()) * 9 / 10) << "the two should mostly agree";
}

std::vector<uint32_t> ascii_and(std::initializer_list<std::pair<const cjk_encode_entry*, int32_t>>
                                    tables) {
    std::vector<uint32_t> v;
    // All of ASCII is added by hand, controls included, so that the single-byte range is compared
    // whatever the tables hold.
    for (uint32_t cp = 0; cp < 0x80; ++cp) v.push_back(cp);
    for (const auto& [records, count] : tables) {
        for (int32_t i = 0; i < count; ++i) v.push_back(records[i].codepoint);
    }
    return v;
}

// Sorted, each character once.
std::vector<uint32_t> once(std::vector<uint32_t> v) {
    // std::unique drops only neighbouring duplicates, hence the sort. Without this step a
    // character found in two tables would be counted twice in the totals of compare.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// The JIS X 0201 characters that the Japanese encoders place specially.
void add_jis0201(std::vector<uint32_t>& v) {
    v.push_back(0x00A5);
    v.push_back(0x203E);
    // The 63 half-width katakana, which Shift_JIS writes as the single bytes A1 to DF.
    for (uint32_t cp = 0xFF61; cp <= 0xFF9F; ++cp) v.push_back(cp);
}

// The JIS X 0208 cell (0-based, 94 per row) of an EUC-JP or ISO-2022-JP double-byte code.
int32_t jis_cell(uint8_t lead, uint8_t trail, uint8_t base) {
    // The bytes are promoted to int, so one below base gives a negative cell rather than wrapping.
    // For EUC-JP B0 A1 with base A1 this is 15 * 94 + 0 = 1410; ISO-2022-JP's 30 21 with base 21
    // gives the same cell.
    return (lead - base) * 94 + (trail - base);
}

bool in_cp932_extension_rows(int32_t cell) {
    // Rows count from 1 while cells count from 0: EUC-JP AD A1 is cell 12 * 94 = 1128, which is
    // row 13, and F9 A1 is cell 8272, row 89.
    const int32_t row = cell / 94 + 1;
    return row == 13 || (row >= 89 && row <= 92);
}

// The six cells that CP932 reads as U+2225, U+FF0D, U+FF5E, U+FFE0, U+FFE1 and U+FFE2.
bool is_cp932_choice(uint32_t cp) {
    // Tested by character because the cells lie in the ordinary symbol rows, where
    // in_cp932_extension_rows doesn't see them: U+FF5E is A1 C1 in EUC-JP, in row 1.
    return cp == 0x2225 || cp == 0xFF0D || cp == 0xFF5E || cp == 0xFFE0 || cp == 0xFFE1 ||
           cp == 0xFFE2;
}

// glibc's code for the character is JIS X 0212 (after 0x8F) and holds the same character.
bool glibc_uses_jis0212(const outcome& o) {
    if (!o.theirs || o.theirs->size() != 3 || byte_at(o.theirs, 0) != 0x8F) return false;
    // The bytes after 0x8F locate the cell as in JIS X 0208: 8F B0 A1 is cell 1410, which holds
    // U+4E02. The bounds are checked before the table is read, as the bytes come from glibc.
    const int32_t cell = jis_cell(byte_at(o.theirs, 1), byte_at(o.theirs, 2), 0xA1);
    return cell >= 0 && cell < jis0212_cells && jis0212_decode[cell] == o.cp;
}

// This reason and the next serve both the EUC-JP and the ISO-2022-JP test, whose encoders share
// the JIS X 0208 table.
const char* const cp932_extensions =
    "NEC row 13 and the NEC-selected IBM rows 89 to 92 are CP932 extensions that glibc's JIS X "
    "0208 lacks (its EUC-JP writes JIS X 0212 where that set has the character)";
const char* const cp932_choices =
    "U+2225, U+FF0D, U+FF5E, U+FFE0, U+FFE1 and U+FFE2 are CP932's readings of JIS cells where "
    "glibc keeps JIS's own characters, so glibc has no JIS X 0208 code for them";

TEST(cjk_encode_iconv_test, shift_jis_against_cp932) {
    std::vector<uint32_t> v = ascii_and({{jis0208_encode, jis0208_encode_count}});
    add_jis0201(v);
    const char* const ibm =
        "the lowest cell wins: the NEC-selected rows 89 to 92 (ED and EE) hold the same "
        "characters as the IBM rows 115 to 119 (FA to FC), which CP932 prefers";
    compare("Shift_JIS", "CP932", once(v),
            [&](const outcome& o) -> const char* {
                const uint8_t lead = byte_at(o.theirs, 0), trail = byte_at(o.theirs, 1);
                // Only a two-byte glibc code in the IBM rows can be explained; any other
                // difference is reported.
                if (!o.ours || !o.theirs || o.theirs->size() != 2 || lead < 0xFA || lead > 0xFC)
                    return nullptr;
                const uint8_t our_lead = byte_at(o.ours, 0);
                // Each lead byte covers two rows, 188 cells. Leads from E0 up subtract C1, as none
                // lie between 9F and E0, and trails above 7E shift by one more because 7F is no
                // trail. FA 40 is thus 57 * 188 = 10716, the first cell of row 115.
                const int32_t cell = (lead - 0xC1) * 188 + trail - (trail <= 0x7E ? 0x40 : 0x41);
                // Leads ED and EE are rows 89 to 92. The table lookup proves that glibc's cell
                // holds the very same character, so the two differ only in the choice of cell.
                if ((our_lead == 0xED || our_lead == 0xEE) && jis0208_decode[cell] == o.cp)
                    return ibm;
                return nullptr;
            },
            {ibm});
}

TEST(cjk_encode_iconv_test, euc_jp_against_glibc_euc_jp) {
    std::vector<uint32_t> v = ascii_and(
        {{jis0208_encode, jis0208_encode_count}, {jis0212_encode, jis0212_encode_count}});
    add_jis0201(v);
    const char* const roman =
        "EUC-JP's single bytes are ASCII here, so the yen sign and the overline have no code; "
        "glibc folds them onto 5C and 7E";
    compare("EUC-JP", "EUC-JP", once(v),
            [&](const outcome& o) -> const char* {
                // The exact byte is demanded, so glibc folding these characters onto anything else
                // would be reported.
                if (!o.ours && (o.cp == 0x00A5 || o.cp == 0x203E) &&
                    o.theirs == std::string(1, o.cp == 0x00A5 ? '\x5c' : '\x7e'))
                    return roman;
                if (!o.ours || o.ours->size() != 2) return nullptr;
                // A glibc code is acceptable only if it is the JIS X 0212 code of the same
                // character. A different two-byte code means that the JIS X 0208 tables disagree,
                // which no reason covers.
                if (o.theirs && !glibc_uses_jis0212(o)) return nullptr;
                const int32_t cell = jis_cell(byte_at(o.ours, 0), byte_at(o.ours, 1), 0xA1);
                if (in_cp932_extension_rows(cell)) return cp932_extensions;
                if (is_cp932_choice(o.cp)) return cp932_choices;
                return nullptr;
            },
            {cp932_extensions, cp932_choices, roman});
}

TEST(cjk_encode_iconv_test, iso2022jp_against_glibc) {
    std::vector<uint32_t> v = ascii_and(
        {{jis0208_encode, jis0208_encode_count}, {jis0212_encode, jis0212_encode_count}});
    add_jis0201(v);
    const char* const roman =
        "ISO-2022-JP switches between ASCII and JIS X 0208 only here; glibc also designates JIS "
        "X 0201 Roman (ESC ( J) for the yen sign and the overline";
    compare("ISO-2022-JP", "ISO-2022-JP", once(v),
            [&](const outcome& o) -> const char* {
                // Only the leading escape is compared; the character's byte and the return to
                // ASCII follow it.
                if (!o.ours && (o.cp == 0x00A5 || o.cp == 0x203E) && o.theirs &&
                    o.theirs->compare(0, 3, "\x1b(J") == 0)
                    return roman;
                // Ours: ESC $ B, the two bytes, ESC ( B; glibc has no code at all.
                if (o.theirs || !o.ours || o.ours->size() != 8) return nullptr;
                // Bytes 3 and 4 are the pair behind the three-byte escape. With 2D 21 there the
                // cell is 12 * 94 = 1128, in row 13.
                const int32_t cell = jis_cell(byte_at(o.ours, 3), byte_at(o.ours, 4), 0x21);
                if (in_cp932_extension_rows(cell)) return cp932_extensions;
                if (is_cp932_choice(o.cp)) return cp932_choices;
                return nullptr;
            },
            {cp932_extensions, cp932_choices, roman});
}

TEST(cjk_encode_iconv_test, gbk_against_cp936) {
    std::vector<uint32_t> v = ascii_and({{gb18030_encode, gb18030_encode_count}});
    // Neither ASCII nor the two-byte table brings U+0080 in, its GB18030 code being the four-byte
    // 81 30 81 30. It is added because CP936 uses the byte 80 for the euro sign.
    v.push_back(0x0080);
    // A second converter that acts as a witness: it confirms that a code CP936 lacks is still the
    // one glibc assigns in GB18030.
    iconv_ref gb18030("UTF-32LE", "GB18030");
    ASSERT_TRUE(gb18030.exists());
    const char* const user_defined =
        "the user-defined cells, read here as Private Use characters, have no mapping in glibc's "
        "CP936";
    const char* const additions =
        "characters that GB18030 added to the two-byte area (vertical forms, CJK radicals and "
        "others): glibc's GB18030 gives our code, its CP936 has none";
    const char* const euro = "CP936 writes the euro sign as the single byte 0x80, GBK here as A2 E3";
    for (const char* name : {"GBK", "GB2312"}) {
        compare(name, "CP936", once(v),
                [&](const outcome& o) -> const char* {
                    // Comes first because both sides have a code here, and the next line turns
                    // away every character that glibc can write.
                    if (o.cp == 0x20AC && o.theirs == std::string("\x80")) return euro;
                    if (o.theirs || !o.ours) return nullptr;
                    // Must precede the GB18030 lookup, or Private Use characters to which glibc's
                    // GB18030 gives the same code would be counted as additions.
                    if (is_pua(o.cp)) return user_defined;
                    if (glibc_code(gb18030, o.cp) == o.ours) return additions;
                    return nullptr;
                },
                {user_defined, additions, euro});
    }
}

TEST(cjk_encode_iconv_test, gb18030_against_glibc) {
    // The two-byte area, the whole BMP above ASCII (the four-byte runs) and every 61st
    // character of the supplementary planes.
    std::vector<uint32_t> v = ascii_and({{gb18030_encode, gb18030_encode_count}});
    for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
        // Surrogates are not characters and have no UTF-8 or UTF-32 form to convert.
        if (cp < 0xD800 || cp > 0xDFFF) v.push_back(cp);
    }
    // 61 shares no factor with 10 or 126, the sizes of the digit and lead ranges in a four-byte
    // code, so the samples vary every byte position. The loop stops short of U+10FFFF, which is
    // added by itself.
    for (uint32_t cp = 0x10000; cp < 0x10FFFF; cp += 61) v.push_back(cp);
    v.push_back(0x10FFFF);
    const charconv_encoding* enc = entry("GB18030");
    const char* const moved =
        "Private Use characters at FE51, FE52, FE53, FE6C, FE76 and FE91, where glibc reads "
        "supplementary ideographs (GB18030-2005) and so has no code for the Private Use ones";
    const char* const gap =
        "U+E5E5 and U+E7C7 have no code here: glibc's codes for them (A3A0, 81 35 F4 37) are read "
        "here as U+3000 and U+1E3F";
    compare("GB18030", "GB18030", once(v),
            [&](const outcome& o) -> const char* {
                if (!o.theirs && o.ours && is_pua(o.cp) && byte_at(o.ours, 0) == 0xFE)
                    return moved;
                // Decoding glibc's bytes with our own decoder shows why no code is given: they
                // come back as another character, so the pair would not survive a round trip.
                if (!o.ours && (o.cp == 0xE5E5 || o.cp == 0xE7C7) &&
                    decoded(enc, o.theirs) != o.cp)
                    return gap;
                return nullptr;
            },
            {moved, gap});
}

TEST(cjk_encode_iconv_test, big5_against_big5_hkscs) {
    const std::vector<uint32_t> v = once(ascii_and({{big5_encode, big5_encode_count}}));
    iconv_ref cp950("UTF-32LE", "CP950");
    ASSERT_TRUE(cp950.exists());
    const char* const lowest =
        "the character is held at two cells and the lower one wins; glibc writes the other";
    const char* const windows =
        "Windows code page 950 punctuation in rows A1 to A3: glibc's CP950 gives our code, its "
        "Big5-HKSCS maps those cells otherwise";
    const char* const pictures =
        "control pictures U+2400 to U+2421 at A3C0 to A3E0, mapped by the WHATWG index only";
    compare("Big5", "BIG5-HKSCS", v,
            [&](const outcome& o) -> const char* {
                if (!o.ours) return nullptr;
                if (o.theirs && o.theirs->size() == 2) {
                    const uint8_t lead = byte_at(o.theirs, 0), trail = byte_at(o.theirs, 1);
                    // Each lead has 157 trails, 63 from 40 to 7E and 94 from A1 to FE; subtracting
                    // 62 makes A1 follow 7E directly. For example 8E 69 is 13 * 157 + 41 = 2082.
                    const int32_t theirs_cell =
                        (lead - 0x81) * 157 + trail - (trail <= 0x7E ? 0x40 : 0x62);
                    const uint8_t our_lead = byte_at(o.ours, 0), our_trail = byte_at(o.ours, 1);
                    const int32_t our_cell =
                        (our_lead - 0x81) * 157 + our_trail - (our_trail <= 0x7E ? 0x40 : 0x62);
                    // The range check guards the table read, since a lead below 81 gives a
                    // negative cell. Our cell must be strictly lower, so a wrong choice of the
                    // higher duplicate is not excused.
                    if (theirs_cell >= 0 && theirs_cell < big5_cells &&
                        big5_decode[theirs_cell] == o.cp && our_cell < theirs_cell)
                        return lowest;
                }
                // Tried only after the duplicate-cell rule, so a character held at two cells is
                // counted there even if CP950 agrees with us. The lead limits keep CP950 from
                // excusing differences outside rows A1 to A3.
                if (glibc_code(cp950, o.cp) == o.ours && byte_at(o.ours, 0) >= 0xA1 &&
                    byte_at(o.ours, 0) <= 0xA3)
                    return windows;
                if (!o.theirs && o.cp >= 0x2400 && o.cp <= 0x2421) return pictures;
                return nullptr;
            },
            {lowest, windows, pictures});
}

TEST(cjk_encode_iconv_test, euc_kr_against_cp949) {
    const std::vector<uint32_t> v = once(ascii_and({{euc_kr_encode, euc_kr_encode_count}}));
    // With no reasons listed and an explain function that accepts nothing, a single differing
    // character fails the test.
    compare("EUC-KR", "CP949", v, [](const outcome&) -> const char* { return nullptr; }, {});
}

}  // namespace
