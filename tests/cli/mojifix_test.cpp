// End-to-end tests of mojifix: arguments, standard input with its line ends, --hex, --explain,
// --top, the JSON record, -e, and help/version.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {
ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}
}  // namespace

TEST(mojifix_cli_test, repairs_arguments_one_line_each) {
    ToolResult r = fix({"caf\xC3\x83\xC2\xA9", "hello", ""});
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
    EXPECT_EQ(fix({"$HEX[636166e9]"}).out, "$HEX[636166e9]\n");
    EXPECT_EQ(fix({"--hex", "$HEX[636166e9]"}).out, "café\n");
    // Bytes left alone that are not UTF-8 are written in the notation.
    EXPECT_EQ(fix({"--hex", "-e", "utf-8", "$HEX[ff]"}).out, "$HEX[ff]\n");
}

TEST(mojifix_cli_test, explain_and_top) {
    EXPECT_EQ(fix({"--explain", "caf\xC3\x83\xC2\xA9"}).out,
              "café\tUTF-8 read as Windows-1252, then saved as UTF-8\n");
    ToolResult top = fix({"--top", "2", "-e", "windows-1252,macroman", "caf\xC3\x83\xC2\xA9"});
    EXPECT_EQ(top.out,
              "[input: caf\xC3\x83\xC2\xA9]\n"
              "       0.50  encode Windows-1252: café\n"
              "       5.50  encode MacRoman: caf\xCC\xA9\n");
}

TEST(mojifix_cli_test, json_records_with_the_listed_fields) {
    ToolResult r = fix({"-F", "json", "caf\xC3\x83\xC2\xA9", "hello"});
    EXPECT_EQ(r.out,
              "{\"input\":\"caf\xC3\x83\xC2\xA9\",\"output\":\"café\",\"steps\":[{\"op\":\"encode\","
              "\"enc\":\"Windows-1252\"}],\"cost\":0.50}\n"
              "{\"input\":\"hello\",\"output\":\"hello\",\"steps\":[],\"cost\":0.00}\n");
    // Bytes that are not UTF-8 get their hex forms; --top adds the candidates, best first.
    ToolResult raw = fix({"-F", "json", "--hex", "--top", "2", "-e", "utf-8", "$HEX[ff41]"});
    EXPECT_EQ(raw.out,
              "{\"input\":\"\\u00FFA\",\"input_hex\":\"ff41\",\"output\":\"\\u00FFA\","
              "\"output_hex\":\"ff41\",\"steps\":[],\"cost\":10.00,\"candidates\":[{\"output\":"
              "\"\\u00FFA\",\"output_hex\":\"ff41\",\"steps\":[],\"cost\":10.00}]}\n");
}

TEST(mojifix_cli_test, encodings_limit_the_search) {
    EXPECT_EQ(fix({"-e", "cp437", "caf\xC3\x83\xC2\xA9"}).out, "caf\xC3\x83\xC2\xA9\n");
    ToolResult r = fix({"-e", "nonesuch,windows-1252", "caf\xC3\x83\xC2\xA9"});
    EXPECT_EQ(r.out, "café\n");
    EXPECT_EQ(r.err, "Unknown encoding: nonesuch\n");
}

TEST(mojifix_cli_test, help_and_version_report_a_failed_write) {
    ToolResult v = fix({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.err, "mojifix 1.1.0\n");
    EXPECT_EQ(fix({"--help"}).err.rfind("Usage: mojifix", 0), 0u);
    const std::string bin = MOJIFIX_BINARY;
    EXPECT_NE(std::system((bin + " --help 2>/dev/full").c_str()), 0);
    EXPECT_NE(std::system((bin + " --version 2>/dev/full").c_str()), 0);
}

TEST(mojifix_cli_test, detect_names_the_likely_encoding) {
    char path[] = "/tmp/mojifix_detectXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string bytes = "\xcf\xf0\xe8\xe2\xe5\xf2, \xea\xe0\xea \xe4\xe5\xeb\xe0?\n";  // Windows-1251
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fd);
    ToolResult r = fix({"--detect", path});
    std::remove(path);
    EXPECT_EQ(r.status, 0);
    // The file's name, then the best reading first.
    EXPECT_EQ(r.out.rfind(std::string(path) + ":\n", 0), 0u) << r.out;
    size_t first = r.out.find('\n') + 1;
    EXPECT_NE(r.out.substr(first, r.out.find('\n', first) - first).find("Windows-1251"),
              std::string::npos)
        << r.out;
}
