// End-to-end tests of the stream path: standard input and -f FILE through the worker pipeline,
// line ends, over-long lines, $HEX lines, the TSV header, files larger than one chunk, errors.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "output_check.h"
#include "run_tool.h"

namespace {

// Bytes of one input chunk of the tool.
const size_t kChunk = 0x140010;

std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "/mojisift_stream_" + std::to_string(getpid()) + "_" + name;
}

std::string write_file(const std::string& name, const std::string& contents) {
    std::string path = temp_path(name);
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

// The "input_hex" of each JSON line: the bytes the search got for each input, in output order.
std::vector<std::string> input_hexes(const std::string& json) {
    std::vector<std::string> hexes;
    for (const auto& line : split(json, '\n')) {
        size_t at = line.find("\"input_hex\":\"");
        EXPECT_NE(at, std::string::npos) << line.substr(0, 200);
        if (at == std::string::npos) continue;
        size_t end = line.find('"', at + 13);
        hexes.push_back(line.substr(at + 13, end - at - 13));
    }
    return hexes;
}

// The inputs that standard input `text` gives, as hex, with the cheapest search.
std::vector<std::string> stream_inputs(const std::string& text,
                                       std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"-F", "json", "-m", "decode", "-e", "ascii", "-E"};
    args.insert(args.end(), extra.begin(), extra.end());
    ToolResult r = run_tool(args, text);
    EXPECT_EQ(r.status, 0) << r.err;
    return input_hexes(r.out);
}

std::vector<std::string> hexes_of(const std::vector<std::string>& inputs) {
    std::vector<std::string> h;
    for (const auto& s : inputs) h.push_back(hex_of(s));
    return h;
}

}  // namespace

// The same inputs as arguments, on standard input, in a file and through "-f -" give the same
// records, with one worker and with several (a small input is one batch, searched in order).
TEST(cli_stream_test, stream_inputs_match_argument_inputs) {
    const std::vector<std::string> inputs = {"cafÃ©", "é", "plain", "", "$HEX[e9ff]",
                                             "a:b",   "\x80\x81", "Ã©tÃ©", "last"};
    std::string text;
    for (const auto& in : inputs) text += in + "\n";
    std::string file = write_file("agree.txt", text);
    const std::vector<std::string> base = {"-F", "json", "-m", "both", "-e", "iso-8859-1",
                                           "-e", "windows-1252", "-e", "utf-8", "-e", "cp437"};

    std::vector<std::string> args = base;
    args.insert(args.end(), inputs.begin(), inputs.end());
    ToolResult expected = run_tool(args);
    ASSERT_EQ(expected.status, 0) << expected.err;
    ASSERT_EQ(split(expected.out, '\n').size(), inputs.size());

    for (const char* jobs : {"1", "4"}) {
        struct Way {
            const char* what;
            std::vector<std::string> args;
            std::string stdin_text;
        };
        const std::vector<Way> ways = {
            {"standard input", {}, text},
            {"-f FILE", {"-f", file}, ""},
            {"-f -", {"-f", "-"}, text},
            {"-f FILE with positional words", {"-f", file, "ignored", "words"}, "not read"},
        };
        for (const auto& way : ways) {
            std::vector<std::string> a = base;
            a.insert(a.end(), {"-j", jobs});
            a.insert(a.end(), way.args.begin(), way.args.end());
            ToolResult r = run_tool(a, way.stdin_text);
            EXPECT_EQ(r.status, 0) << way.what << " -j " << jobs << ": " << r.err;
            EXPECT_EQ(r.out, expected.out) << way.what << " -j " << jobs;
            EXPECT_EQ(r.err, "mojisift 1.1.0: 4/106 encodings available, " + std::string(jobs) +
                                 " threads\n")
                << way.what;
        }
    }
    unlink(file.c_str());
}

// Every LF-terminated line is an input, an empty one too; a last line without a LF is one unless
// it is empty (a CR at the very end of the input is dropped like the CR of a CR LF).
TEST(cli_stream_test, line_ends_and_empty_lines) {
    struct Case {
        std::string text;
        std::vector<std::string> inputs;
    };
    const std::vector<Case> cases = {
        {"a\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\n", {"a", ""}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\n", {""}},
        {"\n\n", {"", ""}},
        {"", {}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nlast", {"a", "last"}},
        {"ab\r", {"ab"}},
        {"a\n\r", {"a"}},
        {"a\rb\n", {"a\rb"}},
        {"x\r\n\r\ny\r\n", {"x", "", "y"}},
        {"x\r\n\r\n", {"x", ""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stream_inputs(c.text), hexes_of(c.inputs)) << hex_of(c.text);
}

TEST(cli_stream_test, hex_lines_are_decoded_unless_raw) {
    const std::string text = "$HEX[414243]\n$HEX[414243]\r\n$HEX[4142]zz\n$HEX[\n$hex[41]\n"
                             "$HEX[]\n$HEX[c3A9]";
    EXPECT_EQ(stream_inputs(text), hexes_of({"ABC", "ABC", "AB", "$HEX[", "$hex[41]", "",
                                             "\xc3\xa9"}));
    EXPECT_EQ(stream_inputs(text, {"--raw"}),
              hexes_of({"$HEX[414243]", "$HEX[414243]", "$HEX[4142]zz", "$HEX[", "$hex[41]",
                        "$HEX[]", "$HEX[c3A9]"}));
}

// A line of 262144 bytes or more before its line end (a CR counted, on the last line too) is
// skipped, and the run ends with one line on standard error that says how many were.
TEST(cli_stream_test, over_long_lines_are_skipped_and_counted) {
    const std::string longest(262143, 'a');
    const std::string too_long(262144, 'b');
    const std::string with_cr(262142, 'c');
    const std::string longest_d(262143, 'd');
    const std::string longest_e(262143, 'e');
    std::string text = longest + "\n" + too_long + "\nmid\n" + with_cr + "\r\n" + longest_d +
                       "\r\nend\n" + longest_e + "\r\n";
    for (const char* jobs : {"1", "3"}) {
        ToolResult r = run_tool({"-F", "json", "-m", "decode", "-e", "ascii", "-E", "-j", jobs}, text);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(input_hexes(r.out), hexes_of({longest, "mid", with_cr, "end"}));
        EXPECT_EQ(r.err, "mojisift 1.1.0: 1/106 encodings available, " + std::string(jobs) +
                             " threads\nSkipped 3 over-long lines\n");
    }
    // None skipped, nothing said.
    ToolResult quiet = run_tool({"-m", "decode", "-e", "ascii", "-j", "1"}, longest + "\n");
    EXPECT_EQ(quiet.err, "mojisift 1.1.0: 1/106 encodings available, 1 threads\n");
}

TEST(cli_stream_test, tsv_header_is_written_once) {
    std::string text;
    for (int i = 0; i < 3000; i++) text += "x" + std::to_string(i) + "\xe9\n";
    const std::string header = "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\t"
                               "output_hex";
    ToolResult r = run_tool({"-F", "tsv", "-m", "decode", "-e", "iso-8859-1", "-j", "4"}, text);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> rows = split(r.out, '\n');
    ASSERT_EQ(rows.size(), 3001u);
    EXPECT_EQ(rows[0], header);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), header), 1);

    // An empty stream still gets its header, and no other output.
    ToolResult empty = run_tool({"-F", "tsv", "-m", "decode", "-e", "ascii"}, "");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.out, header + "\n");
    ToolResult json = run_tool({"-F", "json", "-m", "decode", "-e", "ascii"}, "");
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "");
}

// More than one chunk of short lines, with every line near the chunk boundary a marker whose
// record shows it arrived whole: nothing is lost, split or repeated where the chunk ends.
TEST(cli_stream_test, file_larger_than_a_chunk_arrives_whole) {
    std::string text;
    std::vector<std::string> markers;
    text.reserve(kChunk + 2000000);
    for (int i = 0; text.size() < kChunk + 1500000; i++) {
        bool near_boundary = text.size() + 5000 > kChunk && text.size() < kChunk + 5000;
        if (near_boundary || i % 997 == 0) {
            std::string line = "m" + std::to_string(i) + "\xe9" + std::string(size_t(i % 37), 'p');
            markers.push_back(line);
            text += line + (i % 2 ? "\r\n" : "\n");
        } else {
            text += std::string(size_t(1 + i % 400), 'f') + "\n";
        }
    }
    // Each marker gives one record: its Latin-1 reading, the é as UTF-8 in $HEX notation.
    std::vector<std::string> expected;
    for (auto m : markers) {
        m.replace(m.find('\xe9'), 1, "\xc3\xa9");
        expected.push_back("$HEX[" + hex_of(m) + "]");
    }
    std::string file = write_file("large.txt", text);
    const std::vector<std::string> base = {"-m", "decode", "-e", "iso-8859-1"};

    std::vector<std::string> one = base;
    one.insert(one.end(), {"-j", "1", "-f", file});
    ToolResult r1 = run_tool(one);
    ASSERT_EQ(r1.status, 0) << r1.err;
    EXPECT_TRUE(split(r1.out, '\n') == expected) << "-j 1: " << split(r1.out, '\n').size()
                                                 << " records, " << expected.size() << " markers";

    // Several workers, through a pipe: the same records in the same order.
    std::vector<std::string> three = base;
    three.insert(three.end(), {"-j", "3"});
    ToolResult r3 = run_tool(three, text);
    ASSERT_EQ(r3.status, 0) << r3.err;
    EXPECT_TRUE(r3.out == r1.out) << "-j 3: " << split(r3.out, '\n').size() << " records";
    unlink(file.c_str());
}

// A line longer than a whole chunk is skipped entirely (its rest beyond the chunk included), and
// the lines after it are still read.
TEST(cli_stream_test, line_longer_than_a_chunk_is_skipped_and_reading_goes_on) {
    std::string text(kChunk + 1000, 'z');
    text += "\xe9tail\nm1\xe9\nm2\xe9";
    std::string file = write_file("longline.txt", text);
    ToolResult r = run_tool({"-m", "decode", "-e", "iso-8859-1", "-j", "2", "-f", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "$HEX[6d31c3a9]\n$HEX[6d32c3a9]\n");
    unlink(file.c_str());
}

TEST(cli_stream_test, usage_examples_on_standard_input) {
    // A comma separates names: the value names two encodings.
    ToolResult listed = run_tool({"-m", "decode", "-e", "utf-8,windows-1252"}, "cafÃ©\n");
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err.substr(0, listed.err.find(',')),
              "mojisift 1.1.0: 2/106 encodings available");
    EXPECT_NE(listed.out, "");
    EXPECT_EQ(listed.out, run_tool({"-m", "decode", "-e", "utf-8", "-e", "windows-1252"}, "cafÃ©\n").out);

    ToolResult piped = run_tool({"-m", "encode", "-e", "iso-8859-1", "-e", "shift_jis"}, "café\n");
    ToolResult argument = run_tool({"-m", "encode", "-e", "iso-8859-1", "-e", "shift_jis", "café"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(piped.out.find("$HEX[636166e9]\n"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out, argument.out);
}

TEST(cli_stream_test, failures_end_with_a_message_and_status_1) {
    // Standard output that cannot be written: the records, or the TSV header of an empty input.
    ToolResult records = run_tool({"-m", "decode", "-e", "iso-8859-1"}, "x\xe9\n", "/dev/full");
    EXPECT_EQ(records.status, 1);
    EXPECT_NE(records.err.find("Write error: No space left on device\n"), std::string::npos)
        << records.err;
    ToolResult header = run_tool({"-F", "tsv", "-e", "ascii"}, "", "/dev/full");
    EXPECT_EQ(header.status, 1);
    EXPECT_NE(header.err.find("Write error: "), std::string::npos) << header.err;

    std::string missing = temp_path("missing.txt");
    ToolResult open = run_tool({"-e", "ascii", "-f", missing});
    EXPECT_EQ(open.status, 1);
    // After the start-up line, and nothing else.
    EXPECT_EQ(open.err.rfind("mojisift 1.1.0: 1/106 encodings available, ", 0), 0u) << open.err;
    size_t first_line = open.err.find("threads\n");
    ASSERT_NE(first_line, std::string::npos) << open.err;
    EXPECT_EQ(open.err.substr(first_line + 8), "Can't open: " + missing + "\n");
    EXPECT_EQ(open.out, "");

    // A directory opens but cannot be read: the lost input is reported, not passed over.
    std::string dir = temp_path("dir");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ToolResult read = run_tool({"-e", "ascii", "-f", dir});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("Read error: " + dir + ": Is a directory\n"), std::string::npos)
        << read.err;
    rmdir(dir.c_str());
}
