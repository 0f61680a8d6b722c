// End-to-end tests of suggestion mode: the ranking of the garbled example and the suggestion
// output in the lines, JSON Lines and TSV formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "output_check.h"
#include "run_tool.h"

// "cafÃ©": the UTF-8 of café read as Latin-1 and written again as UTF-8.
static const std::string GARBLED = "caf\xc3\x83\xc2\xa9";
static const std::string CAFE = "caf\xc3\xa9";
static const std::string E_ACUTE = "\xc3\xa9";

static std::string copies(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

// Runs Python's strict parser over every line of suggestion output: each line must decode as
// strict UTF-8 and be a JSON array (empty for an input without candidates) of objects with the documented keys in order, one
// input per line, scores descending; "input_hex" and "output_hex" appear exactly when the field
// is not UTF-8 and then read back to the escaped string. Returns "<lines> <input_hex>
// <output_hex>" on success, else Python's complaint.
static std::string check_suggestion_json(const std::string& out) {
    return run_python_check(
        "import json, sys\n"
        "def reference(b):\n"
        "    t = b.decode('utf-8', 'surrogateescape')\n"
        "    return ''.join(chr(ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c for c in t)\n"
        "def is_utf8(b):\n"
        "    try:\n"
        "        b.decode('utf-8')\n"
        "        return True\n"
        "    except UnicodeDecodeError:\n"
        "        return False\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data == b'' or data.endswith(b'\\n'), 'last line not ended'\n"
        "order = ['input', 'input_hex', 'score', 'op', 'enc', 'target', 'output', 'output_hex']\n"
        "lines = inhex = outhex = 0\n"
        "for raw in data.split(b'\\n')[:-1]:\n"
        "    arr = json.loads(raw.decode('utf-8', 'strict'))\n"
        "    assert isinstance(arr, list) and len(arr) <= 10, raw\n"
        "    assert len({o['input'] for o in arr}) <= 1, raw\n"
        "    scores = [o['score'] for o in arr]\n"
        "    assert scores == sorted(scores, reverse=True), scores\n"
        "    for o in arr:\n"
        "        keys = list(o)\n"
        "        assert keys == [k for k in order if k in o], keys\n"
        "        assert {'input', 'score', 'op', 'enc', 'output'} <= set(keys), keys\n"
        "        assert type(o['score']) is int and 1 <= o['score'] <= 1000, o\n"
        "        for f in ('input', 'output'):\n"
        "            if f + '_hex' in o:\n"
        "                b = bytes.fromhex(o[f + '_hex'])\n"
        "                assert not is_utf8(b), o\n"
        "                assert reference(b) == o[f], o\n"
        "        inhex += 'input_hex' in o\n"
        "        outhex += 'output_hex' in o\n"
        "    lines += 1\n"
        "print(lines, inhex, outhex)\n",
        out);
}

// The score of a suggestion line "  %4d  op enc[ -> target][ (strategy)]: output", or -1 when
// the line has another layout.
static int suggestion_line_score(const std::string& line) {
    if (line.size() < 12 || line.compare(0, 2, "  ") != 0 || line.compare(6, 2, "  ") != 0)
        return -1;
    const std::string field = line.substr(2, 4);
    size_t digits = field.find_first_not_of(' ');
    if (digits == std::string::npos || field.find_first_not_of("0123456789", digits) !=
                                           std::string::npos)
        return -1;
    size_t colon = line.find(": ", 8);
    if (colon == std::string::npos) return -1;
    const std::string label = line.substr(8, colon - 8);
    size_t space = label.find(' ');
    if (space == 0 || space == std::string::npos || space + 1 == label.size() ||
        label.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789") != space)
        return -1;
    return std::stoi(field.substr(digits));
}

TEST(cli_suggest_test, overview_example_ranks_cafe_first) {
    ToolResult r = run_tool({"-s", GARBLED});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_GE(lines.size(), 2u) << r.out;
    ASSERT_LE(lines.size(), 11u) << r.out;
    // The header stands without -v. The repair has the best score, from the first entry that
    // gives it; only results of the same score found earlier (decode readings that are all
    // letters, such as GBK's) may precede it.
    EXPECT_EQ(lines[0], "[input: $HEX[636166c383c2a9]]");
    const std::string repair = "  1000  encode ISO-8859-1: $HEX[636166c3a9]";
    size_t at = 1;
    while (at < lines.size() && lines[at] != repair) at++;
    EXPECT_LT(at, lines.size()) << r.out;
    int previous = 1000;
    for (size_t i = 1; i < lines.size(); i++) {
        int score = suggestion_line_score(lines[i]);
        EXPECT_TRUE(score >= 1 && score <= previous) << lines[i];
        if (i < at) {
            EXPECT_EQ(score, 1000) << lines[i];
        }
        previous = score;
    }
    // In encode mode nothing comes before it.
    lines = split(run_tool({"-s", "-m", "encode", GARBLED}).out, '\n');
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], repair);
    // -v changes nothing in suggestion mode; --raw writes the repair as it is.
    EXPECT_EQ(run_tool({"-s", "-v", GARBLED}).out, r.out);
    r = run_tool({"-s", "--raw", "-m", "encode", GARBLED});
    lines = split(r.out, '\n');
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[input: " + GARBLED + "]");
    EXPECT_EQ(lines[1], "  1000  encode ISO-8859-1: " + CAFE);
}

TEST(cli_suggest_test, tsv_header_and_rows_have_nine_columns) {
    ToolResult r = run_tool({"-s", "-F", "tsv", "-m", "encode", "-e", "iso-8859-1", GARBLED});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "input\tinput_hex\tscore\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n" +
                  GARBLED + "\t\"636166c383c2a9\"\t1000\tencode\tISO-8859-1\t\t\t" + CAFE +
                  "\t\"636166c3a9\"\n");

    // A whole run over two inputs: ten rows each at most, both hex columns true to the raw ones.
    r = run_tool({"-s", "-F", "tsv", "-m", "all", "-e", "iso-8859-1", "-e", "cp437", "-e",
                  "windows-1251", "-e", "utf-16le", GARBLED, "$HEX[636166e9]"});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "input\tinput_hex\tscore\toperation\tencoding\ttarget\tstrategy\toutput\t"
                        "output_hex");
    int per_input[2] = {0, 0};
    for (size_t i = 1; i < lines.size(); i++) {
        std::vector<std::string> cols = split(lines[i] + "\n", '\t');
        ASSERT_EQ(cols.size(), 9u) << lines[i];
        cols[8].pop_back();
        EXPECT_EQ(cols[1], "\"" + hex_of(cols[0]) + "\"");
        EXPECT_EQ(cols[8], "\"" + hex_of(cols[7]) + "\"");
        EXPECT_TRUE(!cols[2].empty() && cols[2].find_first_not_of("0123456789") == std::string::npos &&
                    std::stoi(cols[2]) >= 1 && std::stoi(cols[2]) <= 1000)
            << cols[2];
        per_input[cols[0] == GARBLED ? 0 : 1]++;
    }
    EXPECT_GE(per_input[0], 1);
    EXPECT_LE(per_input[0], 10);
    EXPECT_GE(per_input[1], 1);
    EXPECT_LE(per_input[1], 10);
}

// Encoding é into single-byte sets gives only bytes that are not UTF-8: no candidate at all.
// JSON still writes one line for the input ("[]") so that its lines match the inputs.
TEST(cli_suggest_test, input_without_candidates) {
    const std::vector<std::string> base = {"-m", "encode", "-e", "iso-8859-1", "-e", "cp437"};
    std::vector<std::string> args = base;
    args.push_back(E_ACUTE);
    ToolResult r = run_tool(args);
    EXPECT_EQ(r.out, "$HEX[e9]\n$HEX[82]\n");  // the results exist without -s

    struct { std::string format, want; } cases[] = {
        {"lines", ""},
        {"json", "[]\n"},
        {"tsv", "input\tinput_hex\tscore\toperation\tencoding\ttarget\tstrategy\toutput\t"
                "output_hex\n"},
    };
    for (const auto& c : cases) {
        args = base;
        args.insert(args.end(), {"-s", "-F", c.format, E_ACUTE});
        r = run_tool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.want) << c.format;
        // Between two inputs that have candidates it adds that line and nothing else.
        args = base;
        args.insert(args.end(), {"-s", "-F", c.format, GARBLED, E_ACUTE, GARBLED});
        r = run_tool(args);
        args.erase(args.end() - 2, args.end());
        const std::string one = run_tool(args).out;
        const std::string header = c.format == "tsv" ? c.want : "";
        const std::string middle = c.format == "json" ? c.want : "";
        ASSERT_EQ(one.rfind(header, 0), 0u);
        const std::string records = one.substr(header.size());
        EXPECT_NE(records, "");
        EXPECT_EQ(r.out, header + records + middle + records) << c.format;
    }
    // Empty inputs on standard input: one JSON line each, in input order.
    r = run_tool({"-s", "-F", "json", "-m", "encode", "-e", "iso-8859-1"}, "\n" + GARBLED + "\n\n" + GARBLED + "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string record = run_tool({"-s", "-F", "json", "-m", "encode", "-e", "iso-8859-1", GARBLED}).out;
    EXPECT_EQ(r.out, "[]\n" + record + "[]\n" + record);
}

TEST(cli_suggest_test, json_lines_are_arrays_that_parse_strictly) {
    struct { std::vector<std::string> args; std::string want; } cases[] = {
        {{"-s", "-F", "json", "-m", "encode", "-e", "iso-8859-1", "-e", "cp850", GARBLED},
         "[{\"input\":\"" + GARBLED + "\",\"score\":1000,\"op\":\"encode\","
         "\"enc\":\"ISO-8859-1\",\"output\":\"" + CAFE + "\"},"
         "{\"input\":\"" + GARBLED + "\",\"score\":1000,\"op\":\"encode\",\"enc\":\"CP850\","
         "\"output\":\"caf\xc7\xb8\"}]\n"},
        // An input that is not UTF-8 is escaped in "input" and exact in "input_hex".
        {{"-s", "-F", "json", "-m", "decode", "-e", "iso-8859-1", "$HEX[636166e9]"},
         "[{\"input\":\"caf\\u00E9\",\"input_hex\":\"636166e9\",\"score\":1000,"
         "\"op\":\"decode\",\"enc\":\"ISO-8859-1\",\"output\":\"" + CAFE + "\"}]\n"},
        // A target (-E leaves out the UTF-8 -> CP437 results of the replacement strategies).
        {{"-s", "-E", "-F", "json", "-m", "transcode", "-e", "cp437", "-e", "utf-8", "$HEX[82]"},
         "[{\"input\":\"\\u0082\",\"input_hex\":\"82\",\"score\":1000,\"op\":\"transcode\","
         "\"enc\":\"CP437\",\"target\":\"UTF-8\",\"output\":\"" + E_ACUTE + "\"}]\n"},
        // Scored on the whole result (a 601-character decode: 1000 - 350 - 199), kept as its
        // first 512 bytes, which end inside a sequence: escaped, and exact in "output_hex".
        {{"-s", "-F", "json", "-m", "decode", "-e", "iso-8859-1", "a" + copies(E_ACUTE, 300)},
         "[{\"input\":\"a" + copies(E_ACUTE, 300) + "\",\"score\":451,\"op\":\"decode\","
         "\"enc\":\"ISO-8859-1\",\"output\":\"a" + copies("\xc3\x83\xc2\xa9", 127) +
         "\xc3\x83\\u00C2\",\"output_hex\":\"61" + copies("c383c2a9", 127) + "c383c2\"}]\n"},
    };
    std::string all;
    for (const auto& c : cases) {
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.want);
        all += r.out;
    }
    if (!have_python()) GTEST_SKIP() << "no python3";
    EXPECT_EQ(check_suggestion_json(all), "4 2 1");

    // A wide run: every line parses, one per input (the empty input has no candidate).
    ToolResult r = run_tool({"-s", "-F", "json", "-m", "all", "-e", "ascii", "-e", "iso-8859-1",
                             "-e", "cp437", "-e", "utf-8", "-e", "utf-16le", "-e", "windows-1251",
                             GARBLED, "$HEX[ff00e9223a5c]", "plain", "", "$HEX[636166e9]",
                             "\xd0\x9f\xd1\x80\xd0\xb8"});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string report = check_suggestion_json(r.out);
    int lines = -1, inhex = -1, outhex = -1;
    ASSERT_EQ(std::sscanf(report.c_str(), "%d %d %d", &lines, &inhex, &outhex), 3) << report;
    EXPECT_EQ(size_t(lines), split(r.out, '\n').size());
    EXPECT_EQ(lines, 6);
    EXPECT_NE(r.out.find("\n[]\n"), std::string::npos);
    EXPECT_GE(inhex, 2);
}
