// The text fixes, each with lines it must change and lines it must leave alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text_fixes.h"

namespace {

using Pass = int32_t (*)(const uint8_t*, int32_t, uint8_t*);

// Runs one pass over a whole string. The output buffer gets its size from text_fix_room, since a
// pass may return a different length than it was given, and the returned length decides how much
// of the buffer is the result.
std::string run(Pass pass, const std::string& in) {
    std::vector<uint8_t> out(size_t(text_fix_room(int32_t(in.size()))));
    int32_t n = pass(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), out.data());
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

struct Case {
    Pass pass;
    // The flag that stands for this pass in text_fix_needed; it must belong to the same fix as the
    // pass, or the scan check tests the wrong one.
    int32_t bit;
    const char* name;
    std::string in, out;  // out == in: the fix must leave the line alone
};

// Some literals are split, as in "\x1B" "7b", because a hexadecimal escape takes in every
// hexadecimal digit that follows it. Expected values are UTF-8 bytes: &#150; is 0x96, an en dash
// in Windows-1252, so it becomes E2 80 93. In the kana row, U+FF76 and the voiced mark U+FF9E join
// into the single U+30AC. "&amp;lt;" stops at "&lt;" because decoded text is not decoded again.
const Case CASES[] = {
    {fix_entities, TEXT_FIX_ENTITIES, "named", "caf&eacute; &amp; cr&egrave;me", "café & crème"},
    {fix_entities, TEXT_FIX_ENTITIES, "numeric", "&#233;&#xE9;&#XE9;&#128512;", "ééé\xF0\x9F\x98\x80"},
    {fix_entities, TEXT_FIX_ENTITIES, "C1 as Windows-1252", "&#150; &#128;", "\xE2\x80\x93 \xE2\x82\xAC"},
    {fix_entities, TEXT_FIX_ENTITIES, "two characters", "&NotEqualTilde;", "\xE2\x89\x82\xCC\xB8"},
    {fix_entities, TEXT_FIX_ENTITIES, "one level only", "&amp;lt;", "&lt;"},
    {fix_entities, TEXT_FIX_ENTITIES, "invalid numbers", "&#0; &#xD800; &#x110000;", "\xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},
    {fix_entities, TEXT_FIX_ENTITIES, "not references", "AT&T &nosuch; &amp &#; &#x; & ;", "AT&T &nosuch; &amp &#; &#x; & ;"},
    {fix_escapes, TEXT_FIX_ESCAPES, "CSI and OSC", "\x1B[1;31mred\x1B[0m \x1B]0;title\x07x\x1B]8;;u\x1B\\y", "red xy"},
    {fix_escapes, TEXT_FIX_ESCAPES, "two-byte, charset, C1 CSI", "a\x1B" "7b\x1B(Bc\xC2\x9B" "2Kd", "abcd"},
    {fix_escapes, TEXT_FIX_ESCAPES, "no escape", "[31m plain \x1B", "[31m plain \x1B"},
    {fix_ligatures, TEXT_FIX_LIGATURES, "f-ligatures", "\xEF\xAC\x81ne \xEF\xAC\x84uid \xEF\xAC\x80", "fine ffluid ff"},
    {fix_ligatures, TEXT_FIX_LIGATURES, "letters kept", "\xC5\x93uvre \xC3\xA6on", "\xC5\x93uvre \xC3\xA6on"},
    {fix_width, TEXT_FIX_WIDTH, "fullwidth ASCII", "\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\x91\xEF\xBC\x81", "AB1!"},
    {fix_width, TEXT_FIX_WIDTH, "halfwidth kana", "\xEF\xBD\xB6\xEF\xBE\x9E\xEF\xBD\xB1", "\xE3\x82\xAC\xE3\x82\xA2"},
    {fix_width, TEXT_FIX_WIDTH, "CJK kept", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80\xE3\x82\xAB", "\xE6\x97\xA5\xE6\x9C\xAC\xE3\x80\x80\xE3\x82\xAB"},
    {fix_quotes, TEXT_FIX_QUOTES, "curly", "\xE2\x80\x9CHi\xE2\x80\x9D, \xE2\x80\x98it\xE2\x80\x99s\xE2\x80\x9E", "\"Hi\", 'it's\""},
    {fix_quotes, TEXT_FIX_QUOTES, "guillemets kept", "\xC2\xAB oui \xC2\xBB", "\xC2\xAB oui \xC2\xBB"},
    {fix_controls, TEXT_FIX_CONTROLS, "controls", "a\x01" "b\x7F" "c\xC2\x85" "d\xEF\xBB\xBF" "e", "abcde"},
    {fix_controls, TEXT_FIX_CONTROLS, "tab and text kept", "a\tb \xC3\xA9\r", "a\tb \xC3\xA9\r"},
    {fix_line_breaks, TEXT_FIX_LINE_BREAKS, "breaks", "a\r\nb\rc\xE2\x80\xA8" "d\xE2\x80\xA9" "e\xC2\x85" "f", "a\nb\nc\nd\ne\nf"},
    {fix_line_breaks, TEXT_FIX_LINE_BREAKS, "none", "a\tb\n", "a\tb\n"},
    {fix_nfc, TEXT_FIX_NFC, "compose", "e\xCC\x81 A\xCC\x8A \xE1\x84\x80\xE1\x85\xA1", "\xC3\xA9 \xC3\x85 \xEA\xB0\x80"},
    {fix_nfc, TEXT_FIX_NFC, "already NFC", "caf\xC3\xA9 \xEA\xB0\x80", "caf\xC3\xA9 \xEA\xB0\x80"},
    {fix_nfc, TEXT_FIX_NFC, "not UTF-8", "e\xCC\x81\xFF", "e\xCC\x81\xFF"},
};

}  // namespace

TEST(text_fixes_test, each_fix_and_its_negative) {
    for (const Case& c : CASES) {
        // For a row whose out equals in, this is the negative test: the pass must copy the line
        // byte for byte.
        EXPECT_EQ(run(c.pass, c.in), c.out) << c.name;
        // The cheap scan never skips a line that the pass changes.
        if (c.out != c.in) {
            // Checked in one direction only: a scan that says yes to a line the pass leaves alone
            // costs time but no correctness, so such rows are not tested here.
            EXPECT_TRUE(text_fix_needed(reinterpret_cast<const uint8_t*>(c.in.data()),
                                        int32_t(c.in.size()), c.bit))
                << c.name;
        }
        // Behind ASCII padding too (offsets, the first byte).
        for (const std::string pad : {"x", "   padding "})
            EXPECT_EQ(run(c.pass, pad + c.in), pad + c.out) << c.name << " padded";
    }
}

TEST(text_fixes_test, invalid_bytes_pass_every_fix_unchanged) {
    // FF can start no UTF-8 sequence, and C3 is followed by 28, which is no continuation byte. E2
    // 82 80 is well formed (U+2080), and F0 9F 98 breaks off one byte short at the very end, where
    // a pass that trusted the lead byte would read past the input.
    const std::string bytes = "\xFF\xC3\x28\xE2\x82\x80\xF0\x9F\x98";
    for (Pass pass : {fix_entities, fix_escapes, fix_ligatures, fix_width, fix_quotes,
                      fix_line_breaks, fix_nfc})
        EXPECT_EQ(run(pass, bytes), bytes);
}

// The entity, normalisation and width tables come from Python's html.entities and unicodedata.
TEST(text_fixes_test, generated_tables_are_current) {
    // A non-zero status means python3 could not be run, so the test is skipped rather than failed
    // on machines without it.
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    // Kept in a variable so that a failure prints the exact command to run by hand.
    // MOJISIFT_SOURCE_DIR must expand to a string literal, as it is joined to its neighbours at
    // compile time.
    const std::string cmd =
        std::string("python3 " MOJISIFT_SOURCE_DIR "/tools/gen_text_fix_tables.py --check");
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
}
