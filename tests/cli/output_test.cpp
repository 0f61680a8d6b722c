// End-to-end tests of the output formats: exact JSON lines, TSV rows, verbose lines, strict JSON
// validity, and what happens when standard output fails.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "output_check.h"
#include "run_tool.h"

static const std::string E_ACUTE = "\xc3\xa9";  // é

TEST(cli_output_test, json_lines_exact_bytes) {
    struct { std::vector<std::string> args; std::string want; } cases[] = {
        {{"-F", "json", "-m", "decode", "-e", "iso-8859-1", "-e", "utf-16be", E_ACUTE},
         "{\"input\":\"\xc3\xa9\",\"input_hex\":\"c3a9\",\"results\":["
         "{\"op\":\"decode\",\"enc\":\"ISO-8859-1\",\"output\":\"\xc3\x83\xc2\xa9\"},"
         "{\"op\":\"decode\",\"enc\":\"UTF-16BE\",\"output\":\"\xec\x8e\xa9\"}]}\n"},
        // No surviving result: the line with an empty results array.
        {{"-F", "json", "-m", "decode", "-e", "ascii", "abc"},
         "{\"input\":\"abc\",\"input_hex\":\"616263\",\"results\":[]}\n"},
        {{"-F", "json", "-m", "decode", "-e", "ascii", ""},
         "{\"input\":\"\",\"input_hex\":\"\",\"results\":[]}\n"},
        // A target, and a result that is not UTF-8 with its "output_hex".
        {{"-F", "json", "-m", "transcode", "-e", "iso-8859-1", "-e", "utf-8", E_ACUTE},
         "{\"input\":\"\xc3\xa9\",\"input_hex\":\"c3a9\",\"results\":["
         "{\"op\":\"transcode\",\"enc\":\"ISO-8859-1\",\"target\":\"UTF-8\","
         "\"output\":\"\xc3\x83\xc2\xa9\"},"
         "{\"op\":\"transcode\",\"enc\":\"UTF-8\",\"target\":\"ISO-8859-1\","
         "\"output\":\"\\u00E9\",\"output_hex\":\"e9\"}]}\n"},
        // Escapes in the input; strategies named as soon as one is used.
        {{"-F", "json", "-m", "decode", "-e", "ascii", "-E", "a\"\\\t\x01"},
         "{\"input\":\"a\\\"\\\\\\t\\u0001\",\"input_hex\":\"61225c0901\",\"results\":[]}\n"},
    };
    std::string all;
    for (const auto& c : cases) {
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.want);
        all += r.out;
    }
    // One line per run; one record needs its hex form.
    if (have_python()) {
        EXPECT_EQ(check_json_lines(all), "5 1");
    }
    ToolResult r = run_tool({"-F", "json", "-m", "decode", "-e", "ascii", "$HEX[41ff]"});
    const std::string start =
        "{\"input\":\"A\\u00FF\",\"input_hex\":\"41ff\",\"results\":["
        "{\"op\":\"decode\",\"enc\":\"ASCII\",\"strategy\":\"replacement_fffd\","
        "\"output\":\"A\xef\xbf\xbd\"},{";
    EXPECT_EQ(r.out.substr(0, start.size()), start);
}

// Every line of a wide run parses strictly, and the records that are not UTF-8 carry the hex form.
TEST(cli_output_test, json_lines_parse_strictly) {
    if (!have_python()) GTEST_SKIP() << "no python3";
    ToolResult r = run_tool({"-F", "json", "-m", "all", "-e", "ascii", "-e", "iso-8859-1",
                             "-e", "cp437", "-e", "utf-8", "-e", "utf-16le", "-e", "utf-7",
                             "caf\xc3\x83\xc2\xa9", "$HEX[ff00e9223a5c]", "plain", "",
                             "\xe2\x82\xac\xf0\x9f\x98\x80"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string summary = check_json_lines(r.out);
    ASSERT_EQ(summary.substr(0, 2), "5 ") << summary;
    EXPECT_GT(std::stoi(summary.substr(2)), 10) << summary;
}

TEST(cli_output_test, tsv_header_once_and_rows_with_empty_columns) {
    ToolResult r = run_tool({"-F", "tsv", "-m", "decode", "-e", "iso-8859-1", E_ACUTE, "abc",
                             "x:y\xc3\xa9"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n"
              "\xc3\xa9\t\"c3a9\"\tdecode\tISO-8859-1\t\t\t\xc3\x83\xc2\xa9\t\"c383c2a9\"\n"
              "x:y\xc3\xa9\t\"783a79c3a9\"\tdecode\tISO-8859-1\t\t\tx:y\xc3\x83\xc2\xa9\t"
              "\"783a79c383c2a9\"\n");
    // A strategy and a target fill their columns.
    r = run_tool({"-F", "tsv", "-m", "transcode", "-e", "utf-8", "-e", "ascii", E_ACUTE});
    std::vector<std::string> rows = split(r.out, '\n');
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[1], "\xc3\xa9\t\"c3a9\"\ttranscode\tASCII\tUTF-8\t\t\xef\xbf\xbd\xef\xbf\xbd\t"
                       "\"efbfbdefbfbd\"");
    bool strategy_row = false;
    for (size_t i = 1; i < rows.size(); i++) {
        std::vector<std::string> cols = split(rows[i], '\t');
        ASSERT_EQ(cols.size(), 8u) << rows[i];
        if (cols[3] == "UTF-8" && cols[5] == "replacement_question") {
            strategy_row = true;
            EXPECT_EQ(cols[4], "ASCII");
            EXPECT_EQ(cols[6], "?");
            EXPECT_EQ(cols[7], "\"3f\"");
        }
    }
    EXPECT_TRUE(strategy_row) << r.out;
}

TEST(cli_output_test, verbose_lines_header_per_input_and_strategy_only_with_errors) {
    // --no-unique: ASCII's latin1_fallback would otherwise take Latin-1's readings first.
    ToolResult r = run_tool({"-v", "-U", "-m", "decode", "-e", "iso-8859-1", "-e", "ascii",
                             E_ACUTE, "abc", "$HEX[41ff]"});
    EXPECT_EQ(r.status, 0);
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "[input: $HEX[c3a9]]");
    EXPECT_EQ(lines[1], "  decode ASCII (replacement_fffd): $HEX[efbfbdefbfbd]");
    EXPECT_EQ(lines[2], "  decode ASCII (replacement_question): ??");
    int headers = 0;
    for (const auto& line : lines) {
        if (line.rfind("[input: ", 0) == 0) {
            headers++;
            continue;
        }
        // Clean strict results carry no strategy; every ASCII record here had errors.
        if (line.rfind("  decode ISO-8859-1", 0) == 0)
            EXPECT_EQ(line.find(" ("), std::string::npos) << line;
        else
            EXPECT_EQ(line.rfind("  decode ASCII (", 0), 0u) << line;
    }
    // "abc" has no record and so no header.
    EXPECT_EQ(headers, 2) << r.out;
    EXPECT_NE(r.out.find("\n[input: $HEX[41ff]]\n  decode ASCII (replacement_fffd): "
                         "$HEX[41efbfbd]\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n  decode ISO-8859-1: $HEX[c383c2a9]\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n  decode ISO-8859-1: $HEX[41c3bf]\n"), std::string::npos);
    // Without --verbose: bare results, one per line.
    r = run_tool({"-m", "decode", "-e", "iso-8859-1", E_ACUTE, "x y$[]", "a:b"});
    EXPECT_EQ(r.out, "$HEX[c383c2a9]\n");
    r = run_tool({"-m", "decode", "-e", "utf-16le", "-E", "--raw", "ab"});
    EXPECT_EQ(r.out, "\xe6\x89\xa1\n");  // U+6261
}

TEST(cli_output_test, write_error_ends_with_message_and_status_1) {
    // Small output fails at the final flush, large output at a flush in the middle of the run.
    std::vector<std::vector<std::string>> runs = {
        {"-m", "decode", "-e", "iso-8859-1", "\xc3\xa9"},
        {"-m", "decode", "-e", "ascii", "--raw", std::string(100000, '\x80')},
    };
    for (const auto& args : runs) {
        ToolResult r = run_tool(args, "", "/dev/full");
        EXPECT_EQ(r.status, 1);
        std::string message = "Write error: No space left on device\n";
        ASSERT_GE(r.err.size(), message.size()) << r.err;
        EXPECT_EQ(r.err.substr(r.err.size() - message.size()), message);
        EXPECT_EQ(r.err.find("Write error", 0), r.err.rfind("Write error")) << "one message";
    }
}

// A reader that goes away ends the tool by SIGPIPE, as for any filter.
TEST(cli_output_test, closed_pipe_ends_by_sigpipe) {
    if (std::system("command -v bash >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bash";
    // 150 kB of output, more than a pipe holds, for a reader that takes one byte.
    std::string command = std::string("bash -c '\"$0\" -m decode -e utf-16le --raw \"$1\" "
                                      "2>/dev/null | head -c 1 >/dev/null; "
                                      "echo ${PIPESTATUS[0]}' ") +
                          tool_path() + " $(printf %0100000d 0)";
    // The test runner ignores SIGPIPE for itself; the tool must start with the default.
    auto previous = signal(SIGPIPE, SIG_DFL);
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[64] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, p);
    pclose(p);
    signal(SIGPIPE, previous);
    EXPECT_EQ(std::string(buf, n), "141\n");
}
