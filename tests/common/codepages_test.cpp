// Checks the 89 single-byte tables against glibc iconv and the sets' own telling values.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charconv.h"
#include "codepages.h"
#include "iconv_ref.h"
#include "registry.h"

namespace {

// Both sides of a comparison use this value for a byte without a character: the registry tables
// hold it and iconv_table() stores it for rejected bytes, so one equality check covers defined and
// undefined bytes alike.
constexpr uint32_t kUndefined = 0xFFFD;
// It lies far above the last Unicode code point, 0x10FFFF, so it cannot be taken for a real
// expected value. It stands only in the deviation lists and is replaced by dos_glyph(b) before the
// comparison.
constexpr uint32_t kDosGlyph = 0xFFFFFFFF;  // "the DOS display glyph of this byte", see dos_glyph()

using Table = std::array<uint32_t, 256>;

// Walks the registry up to its end mark, an entry with a null name. The match is exact and
// case-sensitive; an unknown name gives null.
const EncodingEntry* find_entry(const char* name) {
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++)
        if (std::strcmp(e->descriptor.name, name) == 0) return e;
    return nullptr;
}

// Hands out the registry's own table, not a copy, so the Windows-1252 test can compare addresses
// as well as contents. Null means the name is not in the registry.
const uint32_t* table_of(const char* name) {
    const EncodingEntry* e = find_entry(name);
    return e == nullptr ? nullptr : e->descriptor.to_unicode;
}

// Each byte decoded alone by glibc iconv (flushed, for converters that wait for a combining
// mark); kUndefined where iconv rejects it. Empty when iconv does not know the charset.
std::optional<Table> iconv_table(const char* charset) {
    // The byte order is named in the target charset so that no byte order mark is written: one
    // character is then exactly four bytes, which the size test below relies on.
    iconv_ref ref(charset, "UTF-32LE");
    // An unknown charset has to stay distinct from a charset that rejects bytes; a table full of
    // kUndefined would hide the difference from the caller.
    if (!ref.exists()) return std::nullopt;
    Table t{};
    for (int b = 0; b < 256; b++) {
        const std::optional<std::string> out = ref.convert(std::string(1, static_cast<char>(b)));
        // The step through unsigned char stops sign extension where char is signed: byte 0xAC
        // would otherwise become 0xFFFFFFAC and spoil the upper bits of the joined value.
        const auto u = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>((*out)[i])); };
        // Anything but exactly one code point counts as undefined, including an empty result. The
        // euro sign arrives as AC 20 00 00 and is joined to 0xAC | 0x20 << 8 = 0x20AC. The size is
        // tested first, so u() is not called without a result to read.
        t[b] = out && out->size() == 4 ? u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24 : kUndefined;
    }
    return t;
}

// The IBM PC display glyphs the "-DOC" sets carry on the control bytes.
uint32_t dos_glyph(int b) {
    // Indexed by the byte itself: entry 0x14 is U+00B6 and entry 0x15 is U+00A7.
    static const uint32_t low[32] = {
        0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
        0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
        0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
    // Valid for 0x00..0x1F and 0x7F only, since low has 32 entries. A deviation marked kDosGlyph
    // must therefore stay within these bytes, as the two ranges of kDos do.
    return b == 0x7F ? 0x2302 : low[b];
}

// Bytes where a table knowingly differs from glibc: `ours` is what the table holds there.
struct Deviation {
    // Both ends belong to the range, so a single byte is written twice, as in {0xCA, 0xCA, ...}.
    int first, last;
    // One value for the whole range: a code point, kUndefined, or kDosGlyph, which stands for a
    // different glyph at each byte.
    uint32_t ours;
    const char* why;
};

// Pairs a registry name with the name glibc uses for the same set. An empty deviation list demands
// that all 256 bytes agree.
struct IconvCase {
    std::string set;
    std::string iconv_name;
    std::vector<Deviation> deviations;
};

// Shared by all the "-DOC" sets. Byte 0x00 is left out, so there these tables must still agree
// with iconv.
const std::vector<Deviation> kDos = {
    {0x01, 0x1F, kDosGlyph, "IBM PC display glyphs on the control bytes"},
    {0x7F, 0x7F, kDosGlyph, "IBM PC house glyph on DEL"},
};
const char* const kC1 = "no characters in 0x80..0x9F; glibc passes C1 controls through";

// Sets with irregular names or deviations are written out; the regular families are added by the
// loops after them. A set must come from one place only: a second case without its deviations
// would fail.
std::vector<IconvCase> iconv_cases() {
    std::vector<IconvCase> cases = {
        {"ASCII", "ANSI_X3.4-1968", {}},
        {"ISO-8859-1", "ISO-8859-1", {}},
        {"Windows-1255", "CP1255",
         {{0xCA, 0xCA, 0x05BA, "holam haser for vav, as in Windows and the WHATWG index"}}},
        {"KOI8-R", "KOI8-R", {}},
        {"KOI8-U", "KOI8-U", {}},
        {"MacRoman", "MACINTOSH",
         {{0xC6, 0xC6, 0x2206, "Apple's increment sign; glibc has Greek capital delta"},
          {0xF0, 0xF0, 0xF8FF, "Apple logo in Apple's private-use slot; glibc uses U+E01E"}}},
        {"MacCyrillic", "MAC-CYRILLIC",
         {{0xFF, 0xFF, 0x20AC, "Apple's current table has the euro; glibc the currency sign"}}},
        {"MacCentralEurope", "MAC-CENTRALEUROPE", {}},
        // glibc's MAC-IS is an older Icelandic Mac table; ours is Apple's.
        {"MacIcelandic", "MAC-IS",
         {{0xA0, 0xA0, 0x00DD, "Apple: Y acute"}, {0xC6, 0xC6, 0x2206, "Apple: increment"},
          {0xD0, 0xD0, 0x2013, "Apple: en dash"}, {0xD1, 0xD1, 0x2014, "Apple: em dash"},
          {0xD7, 0xD7, 0x25CA, "Apple: lozenge"}, {0xDB, 0xDB, 0x20AC, "Apple: euro"},
          {0xDC, 0xDC, 0x00D0, "Apple: capital eth"}, {0xDD, 0xDD, 0x00F0, "Apple: small eth"},
          {0xE0, 0xE0, 0x00FD, "Apple: y acute"}, {0xF0, 0xF0, 0xF8FF, "Apple logo"},
          {0xF6, 0xF6, 0x02C6, "Apple: circumflex accent"}, {0xF7, 0xF7, 0x02DC, "Apple: small tilde"}}},
        {"CP037", "IBM037", {}},
        {"CP500", "IBM500", {}},
        {"CP875", "IBM875",
         {{0x6A, 0x6A, 0x00A6, "our CP875 has the broken bar at 0x6A (again at 0xDF)"},
          {0x74, 0x74, 0x00A0, "Microsoft's CP875 file: no-break space; glibc has nabla"},
          {0xDD, 0xDD, 0x0387, "Microsoft's CP875 file: Greek ano teleia; glibc the middle dot"}}},
        {"CP1026", "IBM1026",
         {{0x6A, 0x6A, 0x015E, "our CP1026 has the two S cedillas exchanged"},
          {0x7C, 0x7C, 0x015F, "our CP1026 has the two S cedillas exchanged"},
          {0x9D, 0x9D, 0x00B8, "Microsoft's CP1026 file: cedilla; glibc has ogonek"},
          {0xBC, 0xBC, 0x00AF, "Microsoft's CP1026 file: macron; glibc has em dash"}}},
        {"CP1140", "IBM1140", {}},
        {"CP1141", "IBM1141", {}},
        {"CP1142", "IBM1142", {}},
        {"CP1143", "IBM1143", {}},
        {"CP1144", "IBM1144", {}},
        {"CP1145", "IBM1145", {}},
        {"HP-Roman8", "HP-ROMAN8", {{0x80, 0x9F, kUndefined, kC1}}},
        {"DEC-MCS", "DEC-MCS", {{0x80, 0x9F, kUndefined, kC1}}},
        {"KZ-1048", "RK1048", {}},
        {"VISCII", "VISCII", {}},
        {"T.61-8bit", "T.61-8BIT",
         {{0x80, 0x9F, kUndefined, kC1},
          {0xA0, 0xA0, 0x00A0, "no-break space; glibc leaves 0xA0 unassigned"},
          // The diacritic bytes read alone; glibc's converter only combines them with a letter.
          {0xC1, 0xC1, 0x0060, "spacing grave"}, {0xC2, 0xC2, 0x00B4, "spacing acute"},
          {0xC3, 0xC3, 0x005E, "spacing circumflex"}, {0xC4, 0xC4, 0x007E, "spacing tilde"},
          {0xC5, 0xC5, 0x00AF, "spacing macron"}, {0xC6, 0xC6, 0x02D8, "spacing breve"},
          {0xC7, 0xC7, 0x02D9, "spacing dot above"}, {0xC8, 0xC8, 0x00A8, "spacing diaeresis"},
          {0xCA, 0xCA, 0x02DA, "spacing ring"}, {0xCB, 0xCB, 0x00B8, "spacing cedilla"},
          {0xCD, 0xCD, 0x02DD, "spacing double acute"}, {0xCE, 0xCE, 0x02DB, "spacing ogonek"},
          {0xCF, 0xCF, 0x02C7, "spacing caron"}}},
    };
    // Part 1 is in the list above and ISO 8859 has no part 12, hence the gap between 11 and 13.
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16})
        cases.push_back({"ISO-8859-" + std::to_string(n), "ISO-8859-" + std::to_string(n), {}});
    // 1255 is missing here because its entry above carries a deviation.
    for (int n : {1250, 1251, 1252, 1253, 1254, 1256, 1257, 1258})
        cases.push_back({"Windows-" + std::to_string(n), "CP" + std::to_string(n), {}});
    // Each page gives two cases against the same iconv charset: the plain set, which must match
    // everywhere, and its "-DOC" twin, which must differ on the bytes of kDos.
    for (int n : {437, 850, 852, 866, 737, 855, 857, 865, 858, 860, 861, 862, 863, 864, 869}) {
        // glibc calls page 737 CP737 and the others IBMnnn.
        std::string ref = (n == 737 ? "CP" : "IBM") + std::to_string(n);
        cases.push_back({"CP" + std::to_string(n), ref, {}});
        cases.push_back({"CP" + std::to_string(n) + "-DOC", ref, kDos});
    }
    // The total is 24 written-out sets, 14 ISO, 8 Windows and 2 x 15 DOS cases, 76 in all. With
    // the 13 names in kWithoutIconv that makes the 89 the coverage check expects.
    return cases;
}

// Sets glibc does not carry; their telling values are checked one by one below.
const char* const kWithoutIconv[] = {
    "MacGreek", "MacTurkish", "MacCroatian", "MacRomanian", "MacArabic", "MacHebrew", "MacThai",
    "JIS_X0201", "GSM-03.38", "ATASCII", "PETSCII", "Adobe-Standard-Encoding", "Adobe-Symbol-Encoding"};

// Works in two passes: first every case is compared byte by byte with iconv, then the registry is
// walked to prove that no single-byte set was left out. A new set needs an entry in iconv_cases()
// or kWithoutIconv, and both totals at the end must be raised.
TEST(codepages_test, every_table_matches_iconv_except_listed_deviations) {
    // Starts with the sets that have no iconv counterpart, so that the walk over the registry
    // accepts them although this test does not compare them.
    std::set<std::string> covered(std::begin(kWithoutIconv), std::end(kWithoutIconv));
    for (const IconvCase& c : iconv_cases()) {
        SCOPED_TRACE(c.set + " against iconv " + c.iconv_name);
        covered.insert(c.set);
        const uint32_t* ours = table_of(c.set.c_str());
        ASSERT_NE(ours, nullptr);
        std::optional<Table> ref = iconv_table(c.iconv_name.c_str());
        // A charset missing from iconv is a failure and not a skip, as the set would otherwise
        // pass without a comparison. The assertion also protects the dereference of ref below.
        ASSERT_TRUE(ref.has_value()) << "glibc iconv lacks " << c.iconv_name;
        for (int b = 0; b < 256; b++) {
            // The first range that contains the byte wins, so the ranges of one set should not
            // overlap.
            auto dev = std::find_if(c.deviations.begin(), c.deviations.end(),
                                    [b](const Deviation& d) { return b >= d.first && b <= d.last; });
            if (dev == c.deviations.end()) {
                EXPECT_EQ(ours[b], (*ref)[b]) << "byte 0x" << std::hex << b;
                continue;
            }
            // For CP437-DOC at byte 0x15 the list says kDosGlyph, which becomes U+00A7 here; other
            // deviations are used as they stand.
            uint32_t want = dev->ours == kDosGlyph ? dos_glyph(b) : dev->ours;
            EXPECT_EQ(ours[b], want) << "byte 0x" << std::hex << b << ": " << dev->why;
            // A listed deviation that no longer differs is stale.
            EXPECT_NE(ours[b], (*ref)[b]) << "byte 0x" << std::hex << b << " no longer differs: " << dev->why;
        }
    }
    int single_byte = 0;
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++) {
        if (e->descriptor.kind != CHARCONV_SINGLE_BYTE) continue;
        single_byte++;
        EXPECT_TRUE(covered.count(e->descriptor.name)) << e->descriptor.name << " is never checked";
    }
    // The loop shows that every registry set is covered; the equal totals show the reverse, that
    // no listed name is absent from the registry. A misspelt name in kWithoutIconv would make
    // covered larger than 89.
    EXPECT_EQ(single_byte, 89);
    EXPECT_EQ(covered.size(), 89u);
}

// One spot check that names its own set, so that rows of many sets can share one flat list.
struct Telling {
    const char* set;
    int byte;
    uint32_t cp;
};

// The same check without the name, for cases where the enclosing row already gives the set.
struct ByteValue {
    int byte;
    uint32_t cp;
};

// Without a reference converter the tables are pinned in three ways: single values, rules over
// whole ranges, and the number of defined bytes. The count catches a stray or lost entry at a byte
// that no other check touches.
TEST(codepages_test, sets_without_iconv_hold_their_telling_values) {
    const Telling cases[] = {
        {"MacGreek", 0xFF, kUndefined}, {"MacGreek", 0xA1, 0x0393}, {"MacGreek", 0xE1, 0x03B1},
        {"MacTurkish", 0xF5, kUndefined}, {"MacTurkish", 0xDA, 0x011E}, {"MacTurkish", 0xDD, 0x0131},
        {"MacCroatian", 0xD8, kUndefined}, {"MacCroatian", 0xD9, 0x0178},
        {"MacRomanian", 0xAE, 0x0102}, {"MacRomanian", 0xAF, 0x0218}, {"MacRomanian", 0xDF, 0x021B},
        {"MacArabic", 0xA5, 0x066A}, {"MacArabic", 0xAC, 0x060C}, {"MacArabic", 0xB0, 0x0660},
        {"MacHebrew", 0x81, 0xFB1F}, {"MacHebrew", 0xA6, 0x20AA}, {"MacHebrew", 0xA8, 0x0029},
        {"MacHebrew", 0xA9, 0x0028}, {"MacHebrew", 0xC0, kUndefined}, {"MacHebrew", 0xDE, kUndefined},
        {"MacHebrew", 0xFB, 0x007D}, {"MacHebrew", 0xFD, 0x007B}, {"MacHebrew", 0xFF, kUndefined},
        {"MacThai", 0x90, kUndefined}, {"MacThai", 0x9F, kUndefined}, {"MacThai", 0xA0, 0x00A0},
        {"MacThai", 0xDB, 0xFEFF}, {"MacThai", 0xDF, 0x0E3F}, {"MacThai", 0xEE, 0x2122},
        {"MacThai", 0xFB, 0x00A9}, {"MacThai", 0xFC, kUndefined},
        {"JIS_X0201", 0x5C, 0x00A5}, {"JIS_X0201", 0x7E, 0x203E}, {"JIS_X0201", 0xA0, kUndefined},
        {"JIS_X0201", 0xE0, kUndefined}, {"JIS_X0201", 0x80, kUndefined},
        {"ATASCII", 0x00, 0x2665}, {"ATASCII", 0x1B, 0x001B}, {"ATASCII", 0x7F, 0x25B6},
        {"ATASCII", 0x9B, 0x009B}, {"ATASCII", 0xC1, 0x0041}, {"ATASCII", 0xE0, 0x2666},
        {"PETSCII", 0x00, kUndefined}, {"PETSCII", 0x0D, 0x000D}, {"PETSCII", 0x8D, 0x000D},
        {"PETSCII", 0x41, 0x0041}, {"PETSCII", 0x5C, 0x00A3}, {"PETSCII", 0x5E, 0x2191},
        {"PETSCII", 0x7E, 0x03C0}, {"PETSCII", 0xC1, 0x0061}, {"PETSCII", 0xDA, 0x007A},
        {"PETSCII", 0xDC, kUndefined}, {"PETSCII", 0xDF, kUndefined}, {"PETSCII", 0xFF, 0x03C0},
        {"Adobe-Standard-Encoding", 0x27, 0x2019}, {"Adobe-Standard-Encoding", 0x60, 0x2018},
        {"Adobe-Standard-Encoding", 0xA4, 0x2044}, {"Adobe-Standard-Encoding", 0xA9, 0x0027},
        {"Adobe-Standard-Encoding", 0xFB, 0x00DF}, {"Adobe-Standard-Encoding", 0x0A, kUndefined},
        {"Adobe-Standard-Encoding", 0xA0, kUndefined},
        {"Adobe-Symbol-Encoding", 0x41, 0x0391}, {"Adobe-Symbol-Encoding", 0x61, 0x03B1},
        {"Adobe-Symbol-Encoding", 0x60, 0xF8E5}, {"Adobe-Symbol-Encoding", 0xA0, 0x20AC},
        {"Adobe-Symbol-Encoding", 0xF0, kUndefined}, {"Adobe-Symbol-Encoding", 0xFF, kUndefined},
        {"Adobe-Symbol-Encoding", 0x7F, kUndefined},
    };
    for (const Telling& c : cases) {
        const uint32_t* t = table_of(c.set);
        ASSERT_NE(t, nullptr) << c.set;
        EXPECT_EQ(t[c.byte], c.cp) << c.set << " byte 0x" << std::hex << c.byte;
    }

    // Whole-table rules.
    const uint32_t* jis = table_of("JIS_X0201");
    // The 63 halfwidth katakana run in step with the bytes: 0xA1 is U+FF61 and 0xDF is U+FF61 +
    // 0x3E = U+FF9F.
    for (int b = 0xA1; b <= 0xDF; b++) EXPECT_EQ(jis[b], 0xFF61u + (b - 0xA1)) << "JIS_X0201 " << b;
    const uint32_t* atascii = table_of("ATASCII");
    // The upper half repeats the lower one, so 0xC1 reads as 0x41, 'A'. Byte 0x9B is excepted
    // because it has its own value, U+009B, checked in the rows above.
    for (int b = 0x80; b < 0x100; b++) {
        if (b != 0x9B) {
            EXPECT_EQ(atascii[b], atascii[b - 0x80]) << "ATASCII " << b;
        }
    }
    const uint32_t* arabic = table_of("MacArabic");
    // These bytes repeat the ASCII character 0x80 below them, for example 0xA8 as 0x28, '('. The
    // gaps are deliberate: 0xA5, 0xAC and 0xB0, for instance, hold Arabic characters and are
    // checked in the rows above.
    for (int b : {0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAD, 0xAE, 0xAF,
                  0xBA, 0xBC, 0xBD, 0xBE, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xFB, 0xFC, 0xFD})
        EXPECT_EQ(arabic[b], static_cast<uint32_t>(b - 0x80)) << "MacArabic direction duplicate " << b;
    const uint32_t* hebrew = table_of("MacHebrew");
    // The 27 Hebrew letters, final forms included, fill 0xE0..0xFA as U+05D0..U+05EA.
    for (int b = 0; b < 27; b++) EXPECT_EQ(hebrew[0xE0 + b], 0x05D0u + b) << "MacHebrew letters";
    const uint32_t* thai = table_of("MacThai");
    // Bytes 0xA1..0xDA map to U+0E01..U+0E3A without a gap; 0xDB and 0xDF, which break the
    // pattern, are among the single values above.
    for (int b = 0xA1; b <= 0xDA; b++) EXPECT_EQ(thai[b], 0x0E01u + (b - 0xA1)) << "MacThai " << b;

    // GSM 03.38's default alphabet as it is usually printed, written out independently.
    const std::u32string gsm =
        U"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞ\u00A0ÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
        U"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
    // A char32_t string has one element per code point, so the index is the byte value. The length
    // check catches a character lost from the literal before the loop reads past its end or
    // compares shifted values. U+00A0 stands at index 0x1B.
    ASSERT_EQ(gsm.size(), 128u);
    const uint32_t* g = table_of("GSM-03.38");
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(g[b], b < 128 ? static_cast<uint32_t>(gsm[b]) : kUndefined) << "GSM byte " << b;

    // Defined-byte counts that follow from the sets' definitions.
    const struct {
        const char* set;
        int defined;
    } counts[] = {{"MacGreek", 255}, {"MacTurkish", 255}, {"MacCroatian", 255}, {"MacHebrew", 253},
                  {"MacThai", 250}, {"JIS_X0201", 191}, {"GSM-03.38", 128}, {"ATASCII", 256},
                  {"PETSCII", 168}, {"Adobe-Standard-Encoding", 149}, {"Adobe-Symbol-Encoding", 189},
                  {"CP857", 253}, {"CP864", 250}, {"CP869", 247}, {"ASCII", 128}};
    // MacHebrew's 253, for example, is 256 less the undefined bytes 0xC0, 0xDE and 0xFF from the
    // rows above; JIS_X0201's 191 is the 63 katakana and 128 further bytes.
    for (const auto& c : counts) {
        const uint32_t* t = table_of(c.set);
        EXPECT_EQ(std::count_if(t, t + 256, [](uint32_t v) { return v != kUndefined; }), c.defined) << c.set;
    }
}

// VISCII, KZ-1048 and CP1142 to CP1144 follow the published mappings (RFC 1456, RK1048, IBM's
// pages), not the shifted rows an older table had; with that their duplicate code points vanish.
TEST(codepages_test, mended_sets_follow_the_published_mappings) {
    // Here defined is the number of distinct code points expected, not just of defined bytes.
    const struct {
        const char* set;
        const char* iconv_name;
        int defined;
        ByteValue telling[3];
    } cases[] = {
        {"VISCII", "VISCII", 256, {{0xA0, 0x00D5}, {0xB8, 0x1ECB}, {0xFF, 0x1EEE}}},
        {"KZ-1048", "RK1048", 255, {{0x80, 0x0402}, {0x88, 0x20AC}, {0x98, kUndefined}}},
        {"CP1142", "IBM1142", 256, {{0x5A, 0x20AC}, {0x9F, 0x005D}, {0xE0, 0x005C}}},
        {"CP1143", "IBM1143", 256, {{0x5A, 0x20AC}, {0x9F, 0x005D}, {0xFC, 0x00DC}}},
        {"CP1144", "IBM1144", 256, {{0x7B, 0x00A3}, {0xB1, 0x0023}, {0xE0, 0x00E7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const uint32_t* t = table_of(c.set);
        ASSERT_NE(t, nullptr);
        std::optional<Table> ref = iconv_table(c.iconv_name);
        ASSERT_TRUE(ref.has_value());
        // The whole table must equal iconv's; unlike the general test, this one has no room for
        // deviations.
        EXPECT_TRUE(std::equal(t, t + 256, ref->begin()));
        for (const ByteValue& v : c.telling) EXPECT_EQ(t[v.byte], v.cp) << "byte 0x" << std::hex << v.byte;
        // A set keeps each code point once, so a value on two bytes makes the size fall short.
        // VISCII must reach 256 from 256 bytes; KZ-1048 reaches 255 because 0x98 is undefined.
        std::set<uint32_t> distinct;
        for (int b = 0; b < 256; b++)
            if (t[b] != kUndefined) distinct.insert(t[b]);
        EXPECT_EQ(static_cast<int>(distinct.size()), c.defined) << "no code point on two bytes";
    }
}

TEST(codepages_test, library_copy_of_windows_1252_equals_the_registry_table) {
    const uint32_t* registry = table_of("Windows-1252");
    // Compares addresses: the registry entry must point at the global array itself.
    ASSERT_EQ(registry, ::windows_1252_to_unicode);
    // The library's array must be a separate object. If both names led to one array, the
    // comparison of contents below would hold whatever the values were.
    ASSERT_NE(static_cast<const void*>(charconv::windows_1252_to_unicode), static_cast<const void*>(registry));
    EXPECT_TRUE(std::equal(registry, registry + 256, charconv::windows_1252_to_unicode));
}

// A hand edit of the generated files shows up as a difference from the generator's output.
TEST(codepages_test, generated_files_match_the_generator) {
    // Python is needed only for this check, so a machine without it skips the test instead of
    // failing it.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not found";
    std::string cmd = std::string("python3 '") + MOJISIFT_SOURCE_DIR + "/tools/gen_codepages.py' --check";
    // system() returns 0 only if the shell ran and the script ended with status 0, so a script
    // that cannot be started fails the test too.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// ---------------------------------------------------------------------------------------------
// Reverse maps of the real tables.

// A reverse map built on a private copy of a registry descriptor, released afterwards.
class ReverseMap {
public:
    // An unknown name leaves the descriptor zeroed: count() is 0, byte_for() gives -1 for
    // everything, and the destructor frees a null pointer, which is allowed.
    explicit ReverseMap(const char* set) {
        const EncodingEntry* e = find_entry(set);
        if (e == nullptr) return;
        d_ = e->descriptor;
        // The copied descriptor may carry the registry's map pointer. It is cleared before the
        // build so that the destructor frees only what was built for this object.
        d_.reverse_map = nullptr;
        d_.reverse_count = 0;
        charconv_init_reverse_maps(&d_, 1);
    }
    // The object owns the map; the cast is needed because free() takes a pointer to non-const.
    ~ReverseMap() { std::free(const_cast<sb_reverse_entry*>(d_.reverse_map)); }
    // A copy would hold the same map pointer, and both destructors would free it.
    ReverseMap(const ReverseMap&) = delete;
    ReverseMap& operator=(const ReverseMap&) = delete;

    int32_t count() const { return d_.reverse_count; }
    // The reference and the map behind it last only as long as this object, so a caller has to
    // keep the ReverseMap alive while reading them.
    const charconv_encoding& descriptor() const { return d_; }
    // The byte the encoder emits for cp, or -1 when cp is not in the map.
    int byte_for(uint32_t cp) const {
        const sb_reverse_entry* begin = d_.reverse_map;
        const sb_reverse_entry* end = begin + d_.reverse_count;
        // The binary search needs the entries in ascending code point order, which the test over
        // all sets verifies separately.
        const sb_reverse_entry* it = std::lower_bound(
            begin, end, cp, [](const sb_reverse_entry& e, uint32_t v) { return e.codepoint < v; });
        // lower_bound stops at the first entry not below cp, which may be a larger code point or
        // the end, so equality has to be checked before the byte is used.
        return it != end && it->codepoint == cp ? it->byte : -1;
    }

private:
    charconv_encoding d_{};
};

// Where several bytes carry one code point, the highest is expected. U+00A7 is on 0x15 and 0xF5 in
// CP850-DOC, so 0xF5 wins; in CP437-DOC the expected byte is the display glyph at 0x15.
TEST(codepages_test, reverse_maps_keep_the_highest_byte_of_each_code_point) {
    const struct {
        const char* set;
        uint32_t cp;
        int byte;  // -1: not encodable
    } cases[] = {
        {"ATASCII", 'A', 0xC1},       {"ATASCII", 0x001B, 0x1B},   {"ATASCII", 0x009B, 0x9B},
        {"ATASCII", 0x2665, 0x80},    {"CP850-DOC", 0x00A7, 0xF5}, {"CP850-DOC", 0x00B6, 0xF4},
        {"CP863-DOC", 0x00B6, 0x86},  {"CP863-DOC", 0x00A7, 0x8F}, {"CP855-DOC", 0x00A7, 0xFD},
        {"CP437-DOC", 0x00A7, 0x15},  {"GSM-03.38", 0x0040, 0x00}, {"GSM-03.38", 0x0000, -1},
        {"GSM-03.38", 0x00A0, 0x1B},  {"MacArabic", ' ', 0xA0},    {"MacArabic", '|', 0xFC},
        {"MacHebrew", ' ', 0xA0},     {"MacHebrew", '7', 0xB7},    {"MacHebrew", '(', 0xA9},
        {"PETSCII", 0x000D, 0x8D},    {"PETSCII", 0x2500, 0xC0},   {"PETSCII", 0x2502, 0xDD},
        {"PETSCII", 0x253C, 0xDB},    {"PETSCII", 0x256D, 0x75},   {"PETSCII", 0x03C0, 0xFF},
        {"PETSCII", 0x2592, 0xE6},    {"PETSCII", 0x258C, 0xE1},   {"CP875", 0x00A6, 0xDF},
        {"VISCII", 0x1EDA, 0x95},     {"KZ-1048", 0x0493, 0xBA},   {"CP1144", 0x00F1, 0x49},
        {"ASCII", 0x0080, -1},        {"ISO-8859-1", 0x00FF, 0xFF}, {"Windows-1252", 0x20AC, 0x80},
    };
    for (const auto& c : cases) {
        ReverseMap map(c.set);
        // A misspelt set name would give an empty map, and rows that expect -1 would then pass for
        // the wrong reason.
        ASSERT_NE(map.count(), 0) << c.set;
        EXPECT_EQ(map.byte_for(c.cp), c.byte) << c.set << " U+" << std::hex << c.cp;
    }
    // Counts distinct code points, not defined bytes. ATASCII defines all 256 bytes but has 129
    // entries: the 128 of the lower half and 0x9B, the one upper byte that does not repeat.
    const struct {
        const char* set;
        int32_t count;
    } counts[] = {{"ASCII", 128}, {"ISO-8859-1", 256}, {"ATASCII", 129}, {"VISCII", 256},
                  {"KZ-1048", 255}, {"CP1144", 256}, {"CP875", 249}, {"PETSCII", 133}};
    for (const auto& c : counts) EXPECT_EQ(ReverseMap(c.set).count(), c.count) << c.set;
}

// Over all 89 sets: the map is sorted, holds each defined code point once with the highest byte
// that carries it, and never holds U+FFFD.
TEST(codepages_test, reverse_map_of_every_set_agrees_with_its_table) {
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++) {
        if (e->descriptor.kind != CHARCONV_SINGLE_BYTE) continue;
        SCOPED_TRACE(e->descriptor.name);
        ReverseMap map(e->descriptor.name);
        const uint32_t* t = e->descriptor.to_unicode;
        // The expected map is worked out from the table by a plain search, independently of the
        // library's own builder.
        std::vector<std::pair<uint32_t, int>> want;  // code point, highest byte
        // Bytes are visited in ascending order, so overwriting the stored byte on each repeat
        // leaves the highest one.
        for (int b = 0; b < 256; b++) {
            if (t[b] == kUndefined) continue;
            auto it = std::find_if(want.begin(), want.end(), [&](const auto& p) { return p.first == t[b]; });
            if (it == want.end()) want.push_back({t[b], b});
            else it->second = b;
        }
        // Pairs sort by code point first, and each code point occurs once, so this is the order
        // the binary search needs.
        std::sort(want.begin(), want.end());
        // Must stop the test on a mismatch, since the loop below reads as many map entries as want
        // holds.
        ASSERT_EQ(map.count(), static_cast<int32_t>(want.size()));
        const sb_reverse_entry* m = map.descriptor().reverse_map;
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(m[i].codepoint, want[i].first) << i;
            EXPECT_EQ(m[i].byte, want[i].second) << "U+" << std::hex << want[i].first;
        }
        // U+FFFD marks undefined bytes in the tables; a map entry for it would let the encoder
        // emit a byte that has no character.
        EXPECT_EQ(map.byte_for(0xFFFD), -1);
    }
}

// The prebuilt maps and lookup tables the programs start with are, for every registry set,
// what the library builds at start-up from the same table.
TEST(codepages_test, prebuilt_encoder_tables_equal_what_the_library_builds) {
    int attached = 0;
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++) {
        if (e->descriptor.kind != CHARCONV_SINGLE_BYTE) continue;
        SCOPED_TRACE(e->descriptor.name);
        // Works on a copy so that the registry stays untouched, and clears the encoder fields so
        // that what is compared below can only come from attach_codepage_encoder().
        charconv_encoding pre = e->descriptor;
        pre.reverse_map = nullptr;
        pre.reverse_count = 0;
        pre.sb_tables = nullptr;
        ASSERT_TRUE(attach_codepage_encoder(&pre)) << "a registry set without prebuilt tables";
        attached++;
        // Must outlive the comparisons: b refers into this object and its map is freed with it.
        ReverseMap built(e->descriptor.name);
        const charconv_encoding& b = built.descriptor();
        ASSERT_EQ(pre.reverse_count, b.reverse_count);
        for (int32_t i = 0; i < b.reverse_count; i++) {
            EXPECT_EQ(pre.reverse_map[i].codepoint, b.reverse_map[i].codepoint) << i;
            EXPECT_EQ(pre.reverse_map[i].byte, b.reverse_map[i].byte) << i;
        }
        // A set may do without lookup tables, but then both sides must agree on that, and the
        // reverse map compared above is all there is to check.
        ASSERT_EQ(pre.sb_tables == nullptr, b.sb_tables == nullptr);
        if (b.sb_tables == nullptr) continue;
        const charconv_sb_tables& p = *pre.sb_tables;
        const charconv_sb_tables& q = *b.sb_tables;
        // An address comparison: the prebuilt tables must refer to the registry's own decoding
        // table, not to an equal copy.
        EXPECT_EQ(p.to_unicode, e->descriptor.to_unicode);
        EXPECT_EQ(p.reverse_map, pre.reverse_map);  // the encoder takes them as the map's
        EXPECT_EQ(p.ascii_decode, q.ascii_decode);
        EXPECT_EQ(p.ascii_encode, q.ascii_encode);
        EXPECT_EQ(std::memcmp(p.utf8, q.utf8, sizeof p.utf8), 0);
        EXPECT_EQ(std::memcmp(p.page, q.page, sizeof p.page), 0);
        // page holds block numbers, and each block in bytes has 256 entries. The highest number
        // plus one is the count of blocks in use: a maximum of 3 means 4 blocks, or 1024 entries,
        // to compare.
        const int pages = *std::max_element(q.page, q.page + 256) + 1;
        EXPECT_TRUE(std::equal(q.bytes, q.bytes + pages * 256, p.bytes));
        EXPECT_TRUE(std::equal(q.low, q.low + 0x800, p.low));
        // The pointers must be identical, which shows that the attached tables are used and not
        // replaced by newly built ones.
        EXPECT_EQ(charconv_sb_encode_tables(&pre), pre.sb_tables);  // the encoder uses them
    }
    // Shows that the loop really reached every single-byte set; with an empty registry the checks
    // above would pass without running.
    EXPECT_EQ(attached, 89);
}

}  // namespace
