// The East Asian decoders against glibc's iconv at test time: every byte, every lead and trail
// pair of each set (mapped or not) and the GB18030 four-byte area, with each expected difference
// named and explained.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cjk_decode_test_util.h"
#include "iconv_ref.h"
#include "tables/cjk_tables.h"

using namespace decode_test;
using namespace cjk_test;

namespace {

// The one code point of a UTF-8 text, or 0 when it is not exactly one.
uint32_t only_codepoint(const std::optional<std::string>& s) {
    // A failed conversion, an empty text and a decoded U+0000 all give 0, so 0 alone cannot tell
    // them apart. The explain functions test the optional itself where failure matters.
    if (!s || s->empty()) return 0;
    int32_t n = 0;
    uint32_t cp = charconv_utf8_decode(reinterpret_cast<const uint8_t*>(s->data()), static_cast<int32_t>(s->size()), &n);
    return n == static_cast<int32_t>(s->size()) && cp != 0xFFFFFFFFu ? cp : 0;
}

// Covers the Private Use Area of the BMP only, so a code point of the private planes 15 and 16 is
// not counted.
bool is_pua(uint32_t cp) { return cp >= 0xE000 && cp <= 0xF8FF; }

// Folds the bytes big-endian, so the input 88 62 becomes 0x8862. The loop variable is unsigned
// char because a sign-extended byte above 0x7F would set all the higher bits. Only the last four
// bytes of a longer input survive the shifts.
uint32_t code_of(const std::string& in) {
    uint32_t v = 0;
    for (unsigned char c : in) v = v << 8 | c;
    return v;
}

// The braces build the string from a list of two chars, so a zero trail byte is kept and the
// length is always 2.
std::string pair(int lead, int trail) { return {static_cast<char>(lead), static_cast<char>(trail)}; }

std::vector<std::string> single_bytes() {
    std::vector<std::string> v;
    for (int b = 0; b < 256; ++b) v.push_back(std::string(1, static_cast<char>(b)));
    return v;
}

// Every pair of a lead byte in [l0, l1] and a trail byte in [t0, t1], added to v.
void add_pairs(std::vector<std::string>& v, int l0, int l1, int t0, int t1) {
    // Both ends are included. The int counters can pass 0xFF, which a byte counter could not: it
    // would wrap to 0 and never end the loop.
    for (int l = l0; l <= l1; ++l)
        for (int t = t0; t <= t1; ++t) v.push_back(pair(l, t));
}

// One input as read by both decoders. An empty optional means that the decoder refused the input,
// which differs from an empty text.
struct outcome {
    std::optional<std::string> ours;
    std::optional<std::string> theirs;
};

// Names the reason for an expected difference, or returns null for an unexplained one.
using explain_fn = std::function<const char*(const std::string& in, const outcome& o)>;

// Runs every input through both decoders (ours under "strict") and checks that each difference
// has a reason and that every reason listed was needed.
void compare(const charconv_encoding* enc, const char* charset, const std::vector<std::string>& inputs,
             const explain_fn& explain, const std::vector<const char*>& reasons) {
    SCOPED_TRACE(std::string(enc->name) + " against glibc " + charset);
    iconv_ref ref(charset, "UTF-8");
    // The skip returns from this function only, so each test makes compare its last step.
    if (!ref.exists()) GTEST_SKIP() << "glibc has no " << charset << " converter here";
    // Keyed by the text of the reason, not its pointer, so two different reasons must not share
    // the same wording.
    std::map<std::string, int> used;
    int unexplained = 0, agreed = 0;
    for (const std::string& in : inputs) {
        // The longest input here is 8 bytes (an ISO-2022-JP pair between two escapes), so 64 bytes
        // of room never cause a failure that could be mistaken for a refusal. Strategy 0 is the
        // strict one.
        outcome o{decode_exact(enc, in, 64, 0).text, ref.convert(in)};
        // Two empty optionals compare equal, so an input refused by both decoders counts as
        // agreement.
        if (o.ours == o.theirs) {
            ++agreed;
            continue;
        }
        // Called only for inputs that differ, so an explain function need not check that the two
        // texts are unequal: both being present already means two different readings.
        if (const char* why = explain(in, o)) {
            ++used[why];
            continue;
        }
        // Only the first 20 are printed, to keep the log short when a whole table is off, but the
        // count goes on for the check below.
        if (++unexplained <= 20) {
            ADD_FAILURE() << "input " << to_hex(in) << ": ours " << (o.ours ? to_hex(*o.ours) : "fails") << ", glibc "
                          << (o.theirs ? to_hex(*o.theirs) : "fails");
        }
    }
    EXPECT_EQ(unexplained, 0);
    for (const char* why : reasons) {
        // Looking up a reason that was never met adds it to the map with count 0. This fails the
        // check here, and it also means that every listed reason has an entry by the time the
        // sizes are compared.
        EXPECT_GT(used[why], 0) << "listed difference never met: " << why;
        std::printf("%s vs glibc %s: %d inputs differ: %s\n", enc->name, charset, used[why], why);
    }
    // As each listed reason now has an entry, a larger map means that explain returned a reason
    // the test did not list.
    EXPECT_EQ(used.size(), reasons.size());
    // Keeps a too generous explain function from hiding a broken table. For EUC-KR, with 256 + 126
    // * 208 = 26464 inputs, more than 19848 must agree.
    EXPECT_GT(agreed, static_cast<int>(inputs.size()) * 3 / 4) << "the two should mostly agree";
}

// Reasons shared by the decoders of the CP932 repertoire.
const char* const cp932_extensions =
    "NEC row 13 and the NEC-selected IBM rows 89 to 92 are CP932 extensions that glibc's JIS sets lack";
const char* const cp932_choices =
    "CP932 maps 0x2141, 0x2142, 0x215D, 0x2171, 0x2172 and 0x224C to fullwidth forms and U+2225 where glibc keeps JIS's "
    "wave dash, double vertical line, minus, cent, pound and not signs";

// Takes the JIS code, not the bytes of an encoding: EUC-JP's A1 C1 must first become 0x2141.
bool is_cp932_choice(uint32_t row_cell) {
    switch (row_cell) {
        case 0x2141: case 0x2142: case 0x215D: case 0x2171: case 0x2172: case 0x224C: return true;
        default: return false;
    }
}

// A JIS row and cell (0x2121-based) in CP932's extension rows 13 and 89 to 92.
bool is_cp932_extension(uint32_t row_cell) {
    // The high byte of a JIS code is the row plus 0x20, so 0x2D21 is in row 13 and 0x7921 in row
    // 89. A high byte below 0x20 wraps to a huge unsigned row and matches nothing.
    const uint32_t row = (row_cell >> 8) - 0x20;
    return row == 13 || (row >= 89 && row <= 92);
}

}  // namespace

TEST(cjk_decode_iconv_test, shift_jis_against_cp932) {
    std::vector<std::string> in = single_bytes();
    // The trail range takes in 0x7F, which is no valid trail, so that its refusal is compared too.
    // The bytes 0xA0 to 0xDF between the two lead ranges are covered as single bytes.
    add_pairs(in, 0x81, 0x9F, 0x40, 0xFC);
    add_pairs(in, 0xE0, 0xFC, 0x40, 0xFC);
    const char* roman = "0x5C and 0x7E are JIS X 0201 Roman's yen sign and overline; glibc's CP932 reads them as ASCII";
    const char* user = "the user-defined rows 95 to 114 (F040-F9FC) stay unmapped; glibc gives them Private Use Area code points";
    compare(&shift_jis, "CP932", in, [&](const std::string& s, const outcome& o) -> const char* {
        if (s == "\x5C" && only_codepoint(o.ours) == 0x00A5 && o.theirs == s) return roman;
        if (s == "\x7E" && only_codepoint(o.ours) == 0x203E && o.theirs == s) return roman;
        const uint8_t lead = static_cast<uint8_t>(s[0]);
        // Each lead byte spans two rows of 94 cells, so the ten leads F0 to F9 are the twenty rows
        // 95 to 114.
        if (s.size() == 2 && lead >= 0xF0 && lead <= 0xF9 && !o.ours && is_pua(only_codepoint(o.theirs))) return user;
        return nullptr;
    }, {roman, user});
}

TEST(cjk_decode_iconv_test, euc_jp_against_glibc_euc_jp) {
    std::vector<std::string> in = single_bytes();
    add_pairs(in, 0xA1, 0xFE, 0xA1, 0xFE);
    // Every second byte is tried after 0x8E, not just the katakana ones, so refusals of bad trails
    // are compared as well.
    add_pairs(in, 0x8E, 0x8E, 0x00, 0xFF);
    for (int b1 = 0xA1; b1 <= 0xFE; ++b1)
        for (int b2 = 0xA1; b2 <= 0xFE; ++b2) in.push_back("\x8F" + pair(b1, b2));
    const char* c1 = "bytes 0x80-0x8D and 0x90-0x9F start nothing; glibc passes them as C1 controls";
    compare(&euc_jp, "EUC-JP", in, [&](const std::string& s, const outcome& o) -> const char* {
        const uint8_t b = static_cast<uint8_t>(s[0]);
        if (s.size() == 1 && b >= 0x80 && b <= 0x9F && !o.ours && only_codepoint(o.theirs) == b) return c1;
        if (s.size() == 2 && b >= 0xA1) {
            // EUC-JP sets the high bit of both JIS bytes, so subtracting 0x8080 gives the JIS
            // code: AD A1 becomes 0x2D21, in row 13. Three-byte inputs never get here, so a
            // difference in JIS X 0212 stays unexplained and fails the test.
            const uint32_t row_cell = code_of(s) - 0x8080;
            if (is_cp932_extension(row_cell) && o.ours && !o.theirs) return cp932_extensions;
            if (is_cp932_choice(row_cell) && o.ours && o.theirs) return cp932_choices;
        }
        return nullptr;
    }, {c1, cp932_extensions, cp932_choices});
}

TEST(cjk_decode_iconv_test, iso2022jp_against_glibc) {
    std::vector<std::string> in;
    for (int b = 0; b < 0x80; ++b) in.push_back(std::string(1, static_cast<char>(b)));
    for (int b1 = 0x21; b1 <= 0x7E; ++b1)
        for (int b2 = 0x21; b2 <= 0x7E; ++b2) in.push_back("\x1B$B" + pair(b1, b2) + "\x1B(B");
    for (int b = 0x21; b <= 0x7E; ++b) in.push_back("\x1B(J" + std::string(1, static_cast<char>(b)));
    compare(&iso2022jp, "ISO-2022-JP", in, [&](const std::string& s, const outcome& o) -> const char* {
        // Only the JIS X 0208 inputs are 3 + 2 + 3 = 8 bytes long, with the pair at offset 3.
        // ASCII and Roman inputs have no accepted difference.
        if (s.size() != 8) return nullptr;
        const uint32_t row_cell = code_of(s.substr(3, 2));
        if (is_cp932_extension(row_cell) && o.ours && !o.theirs) return cp932_extensions;
        if (is_cp932_choice(row_cell) && o.ours && o.theirs) return cp932_choices;
        return nullptr;
    }, {cp932_extensions, cp932_choices});
}

namespace {

const char* const second_ideographic_space =
    "A3A0 is a second cell for U+3000 (the Encoding Standard's index); glibc has the 2000 edition's U+E5E5";

}  // namespace

TEST(cjk_decode_iconv_test, gbk_against_cp936) {
    std::vector<std::string> in = single_bytes();
    // Trails start at 0x30 to include the digits, which are no GBK trails but the second bytes of
    // GB18030's four-byte codes.
    add_pairs(in, 0x81, 0xFE, 0x30, 0xFF);
    iconv_ref gb18030_ref("GB18030", "UTF-8");
    const char* euro = "0x80 is no GBK byte here; glibc's CP936 reads it as the euro sign";
    const char* pua = "user-defined cells map to the Private Use Area as in GB18030; glibc's CP936 leaves them out";
    const char* additions = "GBK is read with GB18030's two-byte table, whose additions glibc's CP936 lacks";
    compare(&gbk, "CP936", in, [&](const std::string& s, const outcome& o) -> const char* {
        if (s == "\x80" && !o.ours && only_codepoint(o.theirs) == 0x20AC) return euro;
        // Past this line we map the input and glibc refuses it. The opposite case, or two
        // different characters, has no excuse apart from the euro sign above.
        if (!o.ours || o.theirs) return nullptr;
        if (s == "\xA3\xA0") return second_ideographic_space;
        // Tested before the additions: a private cell that glibc's GB18030 maps alike would fit
        // both reasons, and the first one takes it.
        if (is_pua(only_codepoint(o.ours))) return pua;
        // An addition is accepted only when glibc's own GB18030 decoder gives the same text, so a
        // wrong table entry still shows up.
        if (gb18030_ref.exists() && gb18030_ref.convert(s) == o.ours) return additions;
        return nullptr;
    }, {euro, second_ideographic_space, pua, additions});
}

TEST(cjk_decode_iconv_test, gb18030_against_glibc) {
    std::vector<std::string> in = single_bytes();
    add_pairs(in, 0x81, 0xFE, 0x30, 0xFF);
    // The four-byte form: the whole BMP area and past it, then a sample of the supplementary
    // planes with both ends and the largest value.
    std::vector<uint32_t> values;
    for (uint32_t v = 0; v < 40000; ++v) values.push_back(v);
    // The step 37 shares no factor with 10 or 126, so the sample still runs through every value of
    // the second, third and fourth bytes.
    for (uint32_t v = 40000; v <= 1587599; v += 37) values.push_back(v);
    // 188999 and 189000 are the two sides of the start of U+10000, 1237575 is U+10FFFF with the
    // first value past it, and 1587599 is the largest value four bytes can hold.
    for (uint32_t v : {188999u, 189000u, 1237575u, 1237576u, 1587599u}) values.push_back(v);
    for (uint32_t v : values) {
        // The value is split into digits of base 126, 10, 126 and 10. For 7457 these are 0, 5, 115
        // and 7, which gives 81 35 F4 37, the code named in edition_2000 below.
        in.push_back({static_cast<char>(v / 12600 + 0x81), static_cast<char>(v / 1260 % 10 + 0x30),
                      static_cast<char>(v / 10 % 126 + 0x81), static_cast<char>(v % 10 + 0x30)});
    }
    const char* supplementary =
        "glibc maps six user-defined cells to Extension B ideographs of the same glyphs; the table keeps the Private Use Area";
    const char* edition_2000 = "81 35 F4 37 keeps the 2000 edition's U+1E3F; glibc follows 2005 with U+E7C7";
    const char* moved =
        "the 2000 edition's four-byte codes of U+9FB4-U+9FBB and U+FE10-U+FE19 still decode; glibc drops them since "
        "GB18030-2022 gave those characters two-byte cells";
    compare(&gb18030, "GB18030", in, [&](const std::string& s, const outcome& o) -> const char* {
        const uint32_t ours = only_codepoint(o.ours), theirs = only_codepoint(o.theirs);
        if (s == "\xA3\xA0" && ours == 0x3000 && theirs == 0xE5E5) return second_ideographic_space;
        if (s.size() == 2 && is_pua(ours) && theirs >= 0x20000 && theirs <= 0x2A6DF) return supplementary;
        if (s == "\x81\x35\xF4\x37" && ours == 0x1E3F && theirs == 0xE7C7) return edition_2000;
        // Limited to four-byte inputs that glibc refuses, so a two-byte cell for one of these
        // characters is still compared strictly.
        if (s.size() == 4 && !o.theirs && ((ours >= 0x9FB4 && ours <= 0x9FBB) || (ours >= 0xFE10 && ours <= 0xFE19)))
            return moved;
        return nullptr;
    }, {second_ideographic_space, supplementary, edition_2000, moved});
}

TEST(cjk_decode_iconv_test, big5_against_big5_hkscs) {
    std::vector<std::string> in = single_bytes();
    add_pairs(in, 0x81, 0xFE, 0x40, 0xFF);
    iconv_ref cp950_ref("CP950", "UTF-8");
    std::map<uint32_t, int> cells_of;
    // Counts how many cells hold each character, a zero cell being unmapped. A count above 1 marks
    // the character as having duplicates.
    for (int32_t cell = 0; cell < big5_cells; ++cell)
        if (big5_decode[cell] != 0) ++cells_of[big5_decode[cell]];
    const char* c1 = "0x80 is no Big5 byte; glibc passes it as a C1 control";
    const char* pairs =
        "8862, 8864, 88A3 and 88A5 are a letter with a combining mark, two code points, and stay unmapped";
    const char* cp950 = "punctuation follows CP950 (U+2027, U+FE51, U+00AF, U+FF5E, ...) where glibc follows HKSCS-2004";
    const char* cp950_only = "cells that CP950 maps (A15A, A1C3, A1C5, A1FE, A240, the euro sign at A3E1) and glibc's "
                             "Big5-HKSCS leaves empty; glibc's CP950 agrees with us";
    const char* pictures = "A3C0-A3E0 are Big5-2003's control pictures (the Encoding Standard's index), in neither glibc set";
    const char* duplicate =
        "a second cell of a character (HKSCS compatibility and CP950 duplicates); glibc decodes only its primary cell";
    compare(&big5, "BIG5-HKSCS", in, [&](const std::string& s, const outcome& o) -> const char* {
        const uint32_t code = code_of(s);
        if (s == "\x80" && !o.ours && only_codepoint(o.theirs) == 0x80) return c1;
        // glibc's reading is two code points here, for which only_codepoint gives 0, so the check
        // asks only that there is a text.
        if ((code == 0x8862 || code == 0x8864 || code == 0x88A3 || code == 0x88A5) && !o.ours && o.theirs) return pairs;
        switch (code) {
            case 0xA145: case 0xA14E: case 0xA1C2: case 0xA1E3: case 0xA1F2: case 0xA1F3:
            case 0xA241: case 0xA242: case 0xA244: case 0xA246: case 0xA247:
                // Both sides must map the cell. If one refuses it, control leaves the switch and
                // the later rules decide.
                if (o.ours && o.theirs) return cp950;
        }
        if (!o.ours || o.theirs) return nullptr;
        if (code >= 0xA3C0 && code <= 0xA3E0) return pictures;
        // Tested before cp950_only, so a duplicate cell that CP950 also maps is counted as a
        // duplicate.
        if (cells_of[only_codepoint(o.ours)] > 1) return duplicate;
        if (cp950_ref.exists() && cp950_ref.convert(s) == o.ours) return cp950_only;
        return nullptr;
    }, {c1, pairs, cp950, cp950_only, pictures, duplicate});
}

TEST(cjk_decode_iconv_test, euc_kr_against_cp949) {
    std::vector<std::string> in = single_bytes();
    add_pairs(in, 0x81, 0xFE, 0x30, 0xFF);
    // No difference is accepted: explain always returns null and the list of reasons is empty.
    compare(&euc_kr, "CP949", in, [](const std::string&, const outcome&) -> const char* { return nullptr; }, {});
}
