// End-to-end tests of mojifix's inputs and messages: files, standard input and texts in order,
// line ends and over-long lines kept, usage errors, encoding name spellings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string GARBLED = "caf\xC3\x83\xC2\xA9";  // "café" read as Windows-1252
const std::string FIXED = "café";

ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}

}  // namespace

TEST(mojifix_inputs_test, files_stdin_and_texts_in_command_line_order) {
    TempDir dir;
    std::string a = dir.write("a.txt", GARBLED + " a\n");
    std::string b = dir.write("b.txt", "b " + GARBLED);  // no LF at its end, as cat would join
    ToolResult r = fix({a, "-t", GARBLED, "-", "-f", b, "--", a}, "stdin " + GARBLED + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, FIXED + " a\n" + FIXED + "\nstdin " + FIXED + "\nb " + FIXED + FIXED + " a\n");
    EXPECT_EQ(r.err, "");
}

// The lines of a file that are not UTF-8 are read in the set decided from all of them: a short
// Turkish line alone reads as well in Windows-1252 ("ayný"), not beside the file's other lines.
// Standard input is read as it comes, line by line; a file's UTF-8 lines are searched as ever.
TEST(mojifix_inputs_test, raw_lines_of_a_file_read_in_the_set_of_the_file) {
    TempDir dir;
    const std::string raw = "Sekizlik say\xFD olarak dosya kipi.\nicanon ile ayn\xFD\n"
                            "bo\xFE romb\nDesteklenmeyen JPEG renk uzay\xFD (%s)\n";
    const std::string turkish = "Sekizlik sayı olarak dosya kipi.\nicanon ile aynı\nboş romb\n"
                                "Desteklenmeyen JPEG renk uzayı (%s)\n";
    ToolResult r = fix({dir.write("tr.txt", raw)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, turkish);
    r = fix({dir.write("mixed.txt", raw + GARBLED + "\n")});
    EXPECT_EQ(r.out, turkish + FIXED + "\n");
    r = fix({}, raw);
    EXPECT_NE(r.out, turkish);  // line by line, "icanon ile ayný"
    EXPECT_NE(r.out.find("icanon ile ayn\xC3\xBD\n"), std::string::npos) << r.out;
    // A file gathering lines of several sets (Russian and Greek ones outnumbering the Turkish) is
    // read line by line too.
    const std::string several = raw + "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0?\n"
                                "\xCC\xEE\xF1\xEA\xE2\xE0 \xE1\xEE\xEB\xFC\xF8\xEE\xE9 \xE3\xEE\xF0\xEE\xE4.\n"
                                "\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xF3\xE1\xF2\n"
                                "\xC5\xF5\xF7\xE1\xF1\xE9\xF3\xF4\xFE \xF0\xEF\xEB\xFD\n"
                                "\xCA\xE1\xEB\xFC \xE2\xF1\xDC\xE4\xF5\n";
    const ToolResult by_line = fix({}, several);
    r = fix({dir.write("several.txt", several)});
    EXPECT_EQ(r.out, by_line.out);
    EXPECT_NE(r.out.find("Привет, как дела?\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Καλημέρα σας\n"), std::string::npos) << r.out;
    // The file is read a megabyte at a time: raw lines across the first piece's end, among
    // plenty of UTF-8 text, and last, without a LF.
    std::string big;
    const std::string filler = "déjà vu, naïve\n";
    while (big.size() + filler.size() < (size_t(1) << 20) - 20) big += filler;
    const std::string head = big;
    big += raw;
    for (int i = 0; i < 30000; i++) big += filler;
    big += "icanon ile ayn\xFD";
    r = fix({dir.write("big.txt", big)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string want = head + turkish;
    for (int i = 0; i < 30000; i++) want += filler;
    want += "icanon ile aynı";
    EXPECT_TRUE(r.out == want) << r.out.size() << " bytes, " << want.size() << " wanted";
}

TEST(mojifix_inputs_test, every_line_end_comes_back) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {GARBLED + "\r\n", FIXED + "\r\n"},
        {GARBLED + "\r", FIXED + "\r"},              // a CR that ends the input
        {"\r", "\r"},
        {"x\n\r", "x\n\r"},
        {GARBLED + "\ra\n", FIXED + "\ra\n"},         // a lone CR inside a line
        {"\n\n\r\n", "\n\n\r\n"},
        {GARBLED, FIXED},
        {"", ""},
    };
    for (const Case& c : cases) {
        ToolResult r = fix({}, c.in);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(r.status, 0);
    }
}

TEST(mojifix_inputs_test, over_long_lines_pass_through_unchanged) {
    TempDir dir;
    // 300,000 bytes with mojibake in it (too long to repair), between two short lines.
    std::string huge(300000, 'x');
    huge.replace(1000, GARBLED.size(), GARBLED);
    std::string in = GARBLED + "\n" + huge + "\r\n" + GARBLED + "\n" + huge;
    std::string path = dir.write("long.txt", in);
    for (const std::string jobs : {"1", "3"}) {
        ToolResult r = fix({"-j", jobs, path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, FIXED + "\n" + huge + "\r\n" + FIXED + "\n" + huge);
        EXPECT_EQ(r.err, "mojifix: 2 over-long lines (262144 bytes or more) passed through unchanged\n");
    }
    // --check numbers the lines after an over-long one as the file has them.
    ToolResult check = fix({"--check", path});
    EXPECT_EQ(check.out, path + ":1: " + GARBLED + " \xE2\x86\x92 " + FIXED + "\n" + path + ":3: " +
                             GARBLED + " \xE2\x86\x92 " + FIXED + "\n");
}

TEST(mojifix_inputs_test, hex_writes_line_breaks_in_the_notation) {
    // Three inputs, three output lines: a decoded LF or CR never ends a line of its own.
    ToolResult r = fix({"--hex"}, "$HEX[610a62]\n$HEX[630d]\nz\n");
    EXPECT_EQ(r.out, "$HEX[610a62]\n$HEX[630d]\nz\n");
}

TEST(mojifix_inputs_test, messages_name_the_program_file_and_reason) {
    TempDir dir;
    dir.write("locked.txt", "x\n");
    std::system(("chmod 000 '" + dir.at("locked.txt") + "'").c_str());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{dir.at("none.txt")}, 1, "mojifix: " + dir.at("none.txt") + ": No such file or directory\n"},
        {{dir.at("")}, 1, "mojifix: " + dir.at("") + ": Is a directory\n"},
        {{"--x"}, 2, "mojifix: unknown option '--x'\nTry 'mojifix --help' for more information.\n"},
        {{"-q"}, 2, "mojifix: unknown option '-q'\nTry 'mojifix --help' for more information.\n"},
        {{"-f"}, 2, "mojifix: option '-f' requires an argument\nTry 'mojifix --help' for more information.\n"},
        {{"-n", "abc"}, 2, "mojifix: invalid number for --top: 'abc'\nTry 'mojifix --help' for more information.\n"},
        {{"-j", "2x"}, 2, "mojifix: invalid number for --jobs: '2x'\nTry 'mojifix --help' for more information.\n"},
        {{"-j", "0"}, 2, "mojifix: --jobs must be at least 1: '0'\nTry 'mojifix --help' for more information.\n"},
        {{"-F", "xml"}, 2, "mojifix: unknown format 'xml' (lines or json)\nTry 'mojifix --help' for more information.\n"},
        {{"-e", "windows-1252x"}, 2,
         "mojifix: unknown encoding 'windows-1252x'; did you mean Windows-1252?\nTry 'mojifix --help' for more information.\n"},
        {{"--from", "nosuchthing"}, 2,
         "mojifix: unknown encoding 'nosuchthing' (see mojifix --list-encodings)\nTry 'mojifix --help' for more information.\n"},
        {{"-i", "-t", "x"}, 2, "mojifix: --in-place rewrites files; it cannot take --text\nTry 'mojifix --help' for more information.\n"},
        {{"-o", dir.at("o"), "--explain"}, 2,
         "mojifix: -o writes repaired text only; --explain, --top and -F json are reports\nTry 'mojifix --help' for more information.\n"},
    };
    for (const Case& c : cases) {
        ToolResult r = fix(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0];
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    if (geteuid() != 0) {  // root reads any file
        ToolResult r = fix({dir.at("locked.txt")});
        EXPECT_EQ(r.err, "mojifix: " + dir.at("locked.txt") + ": Permission denied\n");
        EXPECT_EQ(r.status, 1);
    }
    // A missing file does not stop the others (as cat).
    ToolResult r = fix({dir.at("none.txt"), "-t", GARBLED});
    EXPECT_EQ(r.out, FIXED + "\n");
    EXPECT_EQ(r.status, 1);
}

TEST(mojifix_inputs_test, encoding_names_in_common_spellings) {
    // Each spelling is accepted and searches what the canonical name searches. The texts are
    // "café" garbled through Windows-1252, and Russian UTF-8 read as KOI8-R.
    const std::string koi = "\xD0\xA0\xD0\xB1\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    struct Case {
        const char* spelling;
        const char* canonical;
    } cases[] = {
        {"WINDOWS_1252", "Windows-1252"}, {"Windows 1252", "Windows-1252"}, {"cp1252", "Windows-1252"},
        {"ISO8859-1", "ISO-8859-1"},      {"ISO_8859-1", "ISO-8859-1"},     {"latin_1", "ISO-8859-1"},
        {"utf_8", "UTF-8"},               {"koi8_r", "KOI8-R"},             {"cp949", "EUC-KR"},
        {"cp932", "Shift_JIS"},           {"cp936", "GBK"},                 {"cp950", "Big5"},
        {"mac_roman", "MacRoman"},        {"euc_jp", "EUC-JP"},             {"iso8859_15", "ISO-8859-15"},
    };
    for (const Case& c : cases) {
        ToolResult spelled = fix({"-F", "json", "-e", c.spelling, "-t", GARBLED, "-t", koi});
        ToolResult named = fix({"-F", "json", "-e", c.canonical, "-t", GARBLED, "-t", koi});
        EXPECT_EQ(spelled.status, 0) << c.spelling << ": " << spelled.err;
        EXPECT_EQ(spelled.err, "");
        EXPECT_EQ(spelled.out, named.out) << c.spelling;
    }
    // The spellings are not loose beyond that: no prefixes, no surrounding spaces.
    for (const char* bad : {"windows-125", " utf-8", "utf-8 ", "latin"})
        EXPECT_EQ(fix({"-e", bad, "-t", "x"}).status, 2) << bad;
}
