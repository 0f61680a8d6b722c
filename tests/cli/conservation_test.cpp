// A stream of tens of MB with CR LF line ends, empty lines, $HEX[...] lines and over-long lines,
// from a file and from standard input, with 1, 2 and 8 threads: every JSON line parses, there is
// exactly one record per input in input order, and the outputs are byte-identical.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "args_input.h"
#include "output_check.h"
#include "run_tool.h"

namespace {

// The inputs of a stream: every LF-terminated line and a non-empty last line, less one CR before
// the line end; lines of 262144 bytes or more before their line end skipped; $HEX[...] decoded.
std::vector<std::string> inputs_of(const std::string& text, int64_t* skipped) {
    std::vector<std::string> inputs;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        bool ended = nl != std::string::npos;
        std::string line = text.substr(start, ended ? nl - start : std::string::npos);
        start = ended ? nl + 1 : text.size();
        if (line.size() >= 262144) {
            ++*skipped;
            continue;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!ended && line.empty()) continue;
        int32_t n = hex_input_decode(reinterpret_cast<uint8_t*>(line.data()), int32_t(line.size()));
        inputs.push_back(line.substr(0, size_t(n)));
    }
    return inputs;
}

std::string generate(size_t size) {
    std::mt19937 rng(8);
    const std::vector<std::string> words = {"plain", "caf\xc3\xa9", "caf\xc3\x83\xc2\xa9",
                                            "\xd0\x9f\xd1\x80\xd0\xb8", "\xe9t\xe9", "a:b",
                                            "tab\there", "\"quoted\\\"", "\xe6\x97\xa5\xe6\x9c\xac"};
    std::string text;
    text.reserve(size + 1000000);
    int n = 0;
    while (text.size() < size) {
        uint32_t r = rng() % 100;
        std::string line;
        if (r < 10) {
            line = "";
        } else if (r < 15) {
            line = "$HEX[";
            for (int i = int(rng() % 12); i > 0; i--) line += hex_of(std::string(1, char(rng())));
            line += "]";
        } else {
            for (int i = 1 + int(rng() % 4); i > 0; i--) line += words[rng() % words.size()] + " ";
            line += std::to_string(n);
        }
        if (n % 20000 == 777) line = std::string(262144 + rng() % 300000, 'L');
        if (n == 1234) line = std::string(262143, 'M');  // the longest line that is an input
        text += line + (rng() % 3 == 0 ? "\r\n" : "\n");
        n++;
    }
    return text + "last line without a line end";
}

}  // namespace

TEST(cli_conservation_test, every_input_once_in_order_whatever_the_threads) {
    if (!have_python()) GTEST_SKIP() << "no python3";
    const std::string text = generate(24 << 20);
    int64_t skipped = 0;
    const std::vector<std::string> inputs = inputs_of(text, &skipped);
    ASSERT_GT(skipped, 5);
    std::string path = ::testing::TempDir() + "/mojisift_conservation_" + std::to_string(getpid());
    std::ofstream(path, std::ios::binary) << text;

    const std::vector<std::string> base = {"-F", "json", "-m", "decode", "-e", "iso-8859-1"};
    std::string first;
    for (const char* jobs : {"1", "2", "8"}) {
        for (bool from_file : {true, false}) {
            std::vector<std::string> args = base;
            args.insert(args.end(), {"-j", jobs});
            if (from_file) args.insert(args.end(), {"-f", path});
            ToolResult r = run_tool(args, from_file ? "" : text);
            std::string what = std::string("-j ") + jobs + (from_file ? " file" : " stdin");
            ASSERT_EQ(r.status, 0) << what << ": " << r.err;
            EXPECT_NE(r.err.find("\nSkipped " + std::to_string(skipped) + " over-long lines\n"),
                      std::string::npos)
                << what << ": " << r.err;
            if (first.empty()) {
                first = r.out;
                // Parses strictly, line by line, and gives the inputs back in order.
                EXPECT_EQ(check_json_lines(r.out).substr(0, std::to_string(inputs.size()).size() + 1),
                          std::to_string(inputs.size()) + " ");
                std::string hexes = run_python_check(
                    "import json, sys\n"
                    "for raw in open(sys.argv[1], 'rb').read().split(b'\\n')[:-1]:\n"
                    "    print(json.loads(raw)['input_hex'])\n",
                    r.out);
                std::vector<std::string> got = split(hexes + "\n", '\n');
                ASSERT_EQ(got.size(), inputs.size());
                for (size_t i = 0; i < inputs.size(); i++)
                    ASSERT_EQ(got[i], hex_of(inputs[i])) << "input " << i;
            } else {
                EXPECT_TRUE(r.out == first) << what << " differs from -j 1 on the file";
            }
        }
    }
    unlink(path.c_str());
}
