// Line conservation: for a large mixed file, mojifix writes exactly as many lines with the same
// line ends, and a line differs from its input only where --check says the repair changed it;
// the output is the same at -j 1, 2 and 8. The seed is printed; MOJIFIX_SEED replays one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

struct Line {
    std::string text, end;
};

// Splits at LF, the way the input is read: a line's end is LF, CR LF, a CR at the very end of
// the input, or nothing.
std::vector<Line> lines_of(const std::string& s) {
    std::vector<Line> out;
    size_t start = 0;
    while (start < s.size()) {
        size_t nl = s.find('\n', start);
        Line l;
        if (nl == std::string::npos) {
            l.text = s.substr(start);
            start = s.size();
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.end = "\r";
            }
        } else {
            l.text = s.substr(start, nl - start);
            l.end = "\n";
            if (!l.text.empty() && l.text.back() == '\r') {
                l.text.pop_back();
                l.end = "\r\n";
            }
            start = nl + 1;
        }
        out.push_back(l);
    }
    return out;
}

std::string random_file(std::mt19937& rng, int lines) {
    const std::vector<std::string> pieces = {
        "plain ascii words",
        "caf\xC3\x83\xC2\xA9 au lait",                          // UTF-8 read as Windows-1252
        "na\xC3\x83\xC2\xAFve r\xC3\x83\xC2\xA9sum\xC3\x83\xC2\xA9",
        "J\xC3\xA4ger",                                          // clean UTF-8
        "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",      // clean Russian
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",                  // clean Japanese
        "caf\xE9 cr\xE8me",                                      // raw Windows-1252 bytes
        "\xCF\xF0\xE8\xE2\xE5\xF2",                              // raw Windows-1251 bytes
        "$HEX[636166e9]",
        "tab\there",
        "a\rlone CR",
        std::string("nul\0byte", 8),
        "\xFF\xFE\x00",
        "",
    };
    const std::vector<std::string> ends = {"\n", "\n", "\n", "\r\n"};
    std::string s;
    for (int i = 0; i < lines; i++) {
        if (i % 2000 == 1000) s += std::string(270000 + rng() % 1000, 'x');  // over-long
        int parts = 1 + int(rng() % 3);
        for (int p = 0; p < parts; p++) s += pieces[rng() % pieces.size()] + (p + 1 < parts ? " " : "");
        s += ends[rng() % ends.size()];
    }
    s += "last line without an end\r";
    return s;
}

}  // namespace

TEST(mojifix_conservation_test, every_line_and_line_end_kept) {
    unsigned seed = std::getenv("MOJIFIX_SEED") ? unsigned(std::strtoul(std::getenv("MOJIFIX_SEED"), nullptr, 10))
                                               : std::random_device{}();
    std::printf("seed %u\n", seed);
    std::mt19937 rng(seed);
    TempDir dir;
    const std::string input = random_file(rng, 5000);
    const std::string path = dir.write("mixed.txt", input);

    ToolResult one = run_program(MOJIFIX_BINARY, {"-j", "1", path});
    ASSERT_EQ(one.status, 0) << one.err;
    for (const char* jobs : {"2", "8"}) {
        ToolResult more = run_program(MOJIFIX_BINARY, {"-j", jobs, path});
        EXPECT_TRUE(more.out == one.out) << "-j " << jobs << " differs from -j 1";
    }
    // The lines --check reports changed, by number, with their repaired text.
    ToolResult check = run_program(MOJIFIX_BINARY, {"--check", "--color=never", path});
    std::map<size_t, std::string> changed;
    const std::string arrow = " \xE2\x86\x92 ";
    for (const Line& l : lines_of(check.out)) {
        size_t colon = l.text.find(':', path.size() + 1);
        size_t number = std::stoul(l.text.substr(path.size() + 1, colon - path.size() - 1));
        changed[number] = l.text.substr(l.text.find(arrow, colon) + arrow.size());
    }
    EXPECT_FALSE(changed.empty());

    std::vector<Line> in = lines_of(input), out = lines_of(one.out);
    ASSERT_EQ(in.size(), out.size());
    size_t differing = 0;
    for (size_t i = 0; i < in.size(); i++) {
        ASSERT_EQ(in[i].end, out[i].end) << "line " << i + 1;
        auto it = changed.find(i + 1);
        if (it == changed.end()) {
            ASSERT_TRUE(in[i].text == out[i].text) << "line " << i + 1 << " changed unreported";
        } else {
            ASSERT_EQ(out[i].text, it->second) << "line " << i + 1;
            differing++;
        }
    }
    EXPECT_EQ(differing, changed.size());
}
