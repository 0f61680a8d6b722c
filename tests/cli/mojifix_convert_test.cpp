// End-to-end tests of whole-file conversion (--from, --to) and --detect, against glibc iconv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iconv_ref.h"
#include "output_check.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}

std::string iconv_to(const char* charset, const std::string& utf8) {
    iconv_ref ref("UTF-8", charset);
    return ref.convert(utf8).value_or("<iconv failed>");
}

// A few lines of clean text in one script each, with LF and CR LF line ends.
const std::string FRENCH = "Le caf\xC3\xA9 na\xC3\xAFve, d\xC3\xA9j\xC3\xA0 vu.\nO\xC3\xB9 est l'h\xC3\xB4tel ?\r\n";
const std::string RUSSIAN =
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBA\xD0\xB0\xD0\xBA \xD0\xB4\xD0\xB5"
    "\xD0\xBB\xD0\xB0? \xD0\xA5\xD0\xBE\xD1\x80\xD0\xBE\xD1\x88\xD0\xBE, \xD1\x81\xD0\xBF\xD0\xB0"
    "\xD1\x81\xD0\xB8\xD0\xB1\xD0\xBE.\n\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xD0\xB1"
    "\xD0\xBE\xD0\xBB\xD1\x8C\xD1\x88\xD0\xBE\xD0\xB9 \xD0\xB3\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB4.\n";

}  // namespace

TEST(mojifix_convert_test, unicode_files_with_and_without_a_mark) {
    TempDir dir;
    const std::string text = FRENCH + RUSSIAN;
    struct Case {
        const char* charset;
        std::string mark;
    } cases[] = {
        {"UTF-16LE", "\xFF\xFE"}, {"UTF-16BE", "\xFE\xFF"}, {"UTF-16LE", ""}, {"UTF-16BE", ""},
        {"UTF-32LE", std::string("\xFF\xFE\0\0", 4)}, {"UTF-32BE", std::string("\0\0\xFE\xFF", 4)},
        {"UTF-32LE", ""}, {"UTF-8", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("u.txt", c.mark + iconv_to(c.charset, text));
        ToolResult r = fix({"--from", "auto", path});
        EXPECT_EQ(r.status, 0) << c.charset << " " << r.err;
        EXPECT_EQ(r.out, text) << c.charset << (c.mark.empty() ? " without" : " with") << " mark";
        ToolResult d = fix({"--detect", path});
        EXPECT_EQ(d.out.rfind(path + ": " + c.charset, 0), 0u) << d.out;
    }
    // Ideographs have no zero byte of their own: their UTF-16 without a mark is told from
    // binary data by the detector; seven-bit ISO-2022-JP is told from ASCII by its escapes.
    const std::string japanese =
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD"
        "\xE3\x82\xB9\xE3\x83\x88\xE3\x81\xA7\xE3\x81\x99\xE3\x80\x82\n";
    for (const char* charset : {"UTF-16LE", "UTF-16BE", "ISO-2022-JP"}) {
        std::string wide = dir.write("w.txt", iconv_to(charset, japanese));
        EXPECT_EQ(fix({"--from", "auto", wide}).out, japanese) << charset;
        EXPECT_EQ(fix({"--detect", wide}).out.rfind(wide + ": " + charset, 0), 0u) << charset;
    }
    // Named, with the mark of the form named.
    std::string path = dir.write("n.txt", "\xFF\xFE" + iconv_to("UTF-16LE", text));
    EXPECT_EQ(fix({"--from", "UTF-16", path}).out, text);
}

TEST(mojifix_convert_test, legacy_and_mixed_files_under_auto) {
    TempDir dir;
    // Russian in Windows-1251 alone, and UTF-8 lines mixed with Windows-1252 ones: each raw line
    // is decoded with the file's legacy page, the UTF-8 lines are kept.
    std::string legacy = dir.write("ru.txt", iconv_to("WINDOWS-1251", RUSSIAN));
    ToolResult r = fix({"--from", "auto", legacy});
    EXPECT_EQ(r.out, RUSSIAN) << r.err;
    const std::string french2 = "Une id\xC3\xA9" "e tr\xC3\xA8s na\xC3\xAFve \xC3\xA0 l'\xC3\xA9t\xC3\xA9.\n";
    // Mojibake among the UTF-8 lines is mended after the conversion, through the file's page.
    const std::string garbled = "caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me\n";
    std::string mixed = dir.write("mixed.txt", FRENCH + iconv_to("WINDOWS-1252", french2) + "plain\n" +
                                                   iconv_to("WINDOWS-1252", FRENCH) + garbled);
    EXPECT_EQ(fix({"--from", "auto", mixed}).out,
              FRENCH + french2 + "plain\n" + FRENCH + "caf\xC3\xA9 cr\xC3\xA8me\n");
    EXPECT_EQ(fix({"--detect", mixed}).out.rfind(mixed + ": UTF-8 with Windows-1252 lines (confidence ", 0), 0u);
    // A Windows-1251 file with a line whose bytes form UTF-8 by chance ("Оё" is CE B8, "θ" in
    // UTF-8) is one legacy file: that line reads better in the file's page.
    std::string many;
    for (int i = 0; i < 60; i++) many += RUSSIAN;
    const std::string chance_text = many + "\xD0\x9E\xD1\x91\n" + many;
    std::string chance = dir.write("chance.txt", iconv_to("WINDOWS-1251", chance_text));
    EXPECT_EQ(fix({"--detect", chance}).out.rfind(chance + ": Windows-1251 (confidence ", 0), 0u);
    EXPECT_EQ(fix({"--from", "auto", chance}).out, chance_text);
    // A named page converts the whole file, as iconv does.
    std::string latin = dir.write("l.txt", iconv_to("ISO-8859-15", "\xE2\x82\xAC 5\n"));
    EXPECT_EQ(fix({"--from", "iso8859_15", latin}).out, "\xE2\x82\xAC 5\n");
}

TEST(mojifix_convert_test, output_in_another_encoding) {
    const std::string text = FRENCH + RUSSIAN;
    for (const char* charset : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "WINDOWS-1251"}) {
        std::string want = iconv_to(charset, std::string(charset) == "WINDOWS-1251" ? RUSSIAN : text);
        ToolResult r = fix({"--to", charset}, std::string(charset) == "WINDOWS-1251" ? RUSSIAN : text);
        EXPECT_EQ(r.status, 0) << charset << r.err;
        EXPECT_EQ(r.out, want) << charset;
    }
    // UTF-16 has its mark (big-endian); a character the target lacks is '?' and the status 1.
    EXPECT_EQ(fix({"--to", "UTF-16"}, "a\n").out, std::string("\xFE\xFF\0a\0\n", 6));
    ToolResult lossy = fix({"--to", "ISO-8859-1"}, "caf\xC3\xA9 \xE2\x82\xAC\n");
    EXPECT_EQ(lossy.out, "caf\xE9 ?\n");
    EXPECT_EQ(lossy.status, 1);
    EXPECT_EQ(lossy.err, "mojifix: 1 line held characters that ISO-8859-1 cannot (written as '?')\n");
}

TEST(mojifix_convert_test, detect_reports_each_file) {
    TempDir dir;
    std::string empty = dir.write("empty.txt", "");
    std::string nul = dir.write("nul.bin", std::string(100, '\0'));
    std::string ru = dir.write("ru.txt", iconv_to("WINDOWS-1251", RUSSIAN));
    std::string crlf = dir.write("crlf.txt", "a\r\nb\r\nc\nd\re");
    ToolResult r = fix({"--detect", empty, nul, ru, dir.at("")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mojifix: " + dir.at("") + ": Is a directory\n");
    ASSERT_EQ(r.out.rfind(empty + ": empty\n" + nul + ": binary (NUL bytes)\n" + ru + ": Windows-1251 (confidence ", 0), 0u)
        << r.out;
    ToolResult j = fix({"--detect", "-F", "json", crlf, ru});
    EXPECT_EQ(j.status, 0);
    size_t nl = j.out.find('\n');
    EXPECT_EQ(j.out.substr(0, nl),
              "{\"file\":\"" + crlf + "\",\"encoding\":\"ASCII\",\"confidence\":1.00,\"candidates\":[],"
              "\"bom\":false,\"line_terminators\":{\"lf\":1,\"crlf\":2,\"cr\":1}}");
    std::string second = j.out.substr(nl + 1);
    if (have_python()) {
        EXPECT_EQ(run_python_check("import json, sys\nfor l in open(sys.argv[1]): json.loads(l)\nprint('ok')",
                                   j.out),
                  "ok");
    }
    EXPECT_NE(second.find("\"encoding\":\"Windows-1251\",\"legacy\":\"Windows-1251\""), std::string::npos) << second;
    EXPECT_NE(second.find("\"candidates\":[{\"encoding\":\"Windows-1251\",\"cost\":"), std::string::npos);
    // /dev/zero never ends: its first bytes decide.
    EXPECT_EQ(fix({"--detect", "/dev/zero"}).out, "/dev/zero: binary (NUL bytes)\n");
}
