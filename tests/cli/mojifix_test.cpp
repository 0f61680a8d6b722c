// End-to-end tests of mojifix's reports: texts, standard input with its line ends, --hex,
// --explain, --top, the JSON record, -e, and help/version.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {
// A cost is the model's figure in bits with two decimals; the tests read its form, not its value.
std::string costs_blanked(const std::string& s) {
    return std::regex_replace(s, std::regex("[0-9]+\\.[0-9][0-9]"), "C");
}

ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}
}  // namespace

TEST(mojifix_cli_test, repairs_texts_one_line_each) {
    ToolResult r = fix({"-t", "caf\xC3\x83\xC2\xA9", "--text", "hello", "-t", ""});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "café\nhello\n\n");
    EXPECT_EQ(r.err, "");
}

TEST(mojifix_cli_test, keeps_each_line_end_of_standard_input) {
    ToolResult r = fix({}, "caf\xC3\x83\xC2\xA9\r\nplain\n\nna\xC3\x83\xC2\xAFve");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "café\r\nplain\n\nnaïve");
}

TEST(mojifix_cli_test, hex_notation_only_with_the_option) {
    EXPECT_EQ(fix({"-t", "$HEX[636166e9]"}).out, "$HEX[636166e9]\n");
    EXPECT_EQ(fix({"--hex", "-t", "$HEX[636166e9]"}).out, "café\n");
    // Bytes left alone that are not UTF-8 are written in the notation.
    EXPECT_EQ(fix({"--hex", "-e", "utf-8", "-t", "$HEX[ff]"}).out, "$HEX[ff]\n");
}

TEST(mojifix_cli_test, explain_and_top) {
    EXPECT_EQ(fix({"--explain", "-t", "caf\xC3\x83\xC2\xA9"}).out,
              "café\tUTF-8 read as Windows-1252, then saved as UTF-8\n");
    ToolResult top = fix({"--top", "2", "-e", "windows-1252,macroman", "-t", "caf\xC3\x83\xC2\xA9"});
    EXPECT_EQ(costs_blanked(top.out),
              "[input: caf\xC3\x83\xC2\xA9]\n"
              "      C  encode Windows-1252: café\n"
              "      C  encode MacRoman: caf\xCC\xA9\n");
    // Best first.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(top.out, m, std::regex("([0-9.]+)  encode W[^]*?([0-9.]+)  encode M")));
    EXPECT_LT(std::stod(m[1]), std::stod(m[2]));
}

TEST(mojifix_cli_test, json_records_with_the_listed_fields) {
    ToolResult r = fix({"-F", "json", "-t", "caf\xC3\x83\xC2\xA9", "-t", "hello"});
    EXPECT_EQ(costs_blanked(r.out),
              "{\"input\":\"caf\xC3\x83\xC2\xA9\",\"output\":\"café\",\"steps\":[{\"op\":\"encode\","
              "\"enc\":\"Windows-1252\"}],\"cost\":C}\n"
              "{\"input\":\"hello\",\"output\":\"hello\",\"steps\":[],\"cost\":C}\n");
    // Bytes that are not UTF-8 get their hex forms; --top adds the candidates, best first.
    ToolResult raw = fix({"-F", "json", "--hex", "--top", "2", "-e", "utf-8", "-t", "$HEX[ff41]"});
    EXPECT_EQ(costs_blanked(raw.out),
              "{\"input\":\"\\u00FFA\",\"input_hex\":\"ff41\",\"output\":\"\\u00FFA\","
              "\"output_hex\":\"ff41\",\"steps\":[],\"cost\":C,\"candidates\":[{\"output\":"
              "\"\\u00FFA\",\"output_hex\":\"ff41\",\"steps\":[],\"cost\":C}]}\n");
}

TEST(mojifix_cli_test, encodings_limit_the_search) {
    EXPECT_EQ(fix({"-e", "cp437", "-t", "caf\xC3\x83\xC2\xA9"}).out, "caf\xC3\x83\xC2\xA9\n");
    EXPECT_EQ(fix({"-e", "windows-1252", "-t", "caf\xC3\x83\xC2\xA9"}).out, "café\n");
}

TEST(mojifix_cli_test, help_and_version_on_standard_output) {
    ToolResult v = fix({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "mojifix 1.1.0\n");
    EXPECT_EQ(v.err, "");
    ToolResult h = fix({"--help"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out.rfind("Usage: mojifix [OPTIONS] [FILE...]\n", 0), 0u);
    EXPECT_EQ(h.err, "");
    // The help's examples never send a report into a repaired file.
    EXPECT_EQ(h.out.find("--explain -f"), std::string::npos);
    const std::string bin = MOJIFIX_BINARY;
    EXPECT_NE(std::system((bin + " --help >/dev/full").c_str()), 0);
    EXPECT_NE(std::system((bin + " --version >/dev/full").c_str()), 0);
}
