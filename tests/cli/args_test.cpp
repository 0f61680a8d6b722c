// End-to-end tests of the argument path: $HEX[...] inputs, --raw, argument order, and large
// outputs that pass through several buffer flushes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output_check.h"
#include "run_tool.h"

// The "input_hex" of each JSON line shows the bytes the search got for each argument.
static std::vector<std::string> searched_inputs(std::vector<std::string> args) {
    args.insert(args.begin(), {"-F", "json", "-m", "decode", "-e", "ascii", "-E"});
    ToolResult r = run_tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> hexes;
    for (const auto& line : split(r.out, '\n')) {
        size_t at = line.find("\"input_hex\":\"");
        size_t end = line.find('"', at + 13);
        EXPECT_NE(at, std::string::npos) << line;
        hexes.push_back(line.substr(at + 13, end - at - 13));
    }
    return hexes;
}

TEST(cli_args_test, hex_notation_inputs) {
    const std::vector<std::string> args = {"$HEX[414243]", "$HEX[4142]zz", "$HEX[41g2]",
                                           "$HEX[414]",    "$HEX[]",       "$HEX[",
                                           "$hex[41]",     "$HEX[c3A9]",   ""};
    EXPECT_EQ(searched_inputs(args),
              (std::vector<std::string>{"414243", "4142", "41", "41", "", "244845585b",
                                        "246865785b34315d", "c3a9", ""}));
    // --raw takes every one of them literally.
    std::vector<std::string> raw = args;
    raw.insert(raw.begin(), "--raw");
    std::vector<std::string> literal;
    for (const auto& a : args) literal.push_back(hex_of(a));
    EXPECT_EQ(searched_inputs(raw), literal);
}

TEST(cli_args_test, hex_notation_round_trips_through_the_output) {
    // A result written in the notation, fed back as an input, is the same bytes.
    ToolResult first = run_tool({"-m", "decode", "-e", "iso-8859-1", "$HEX[e9ff00]"});
    ASSERT_EQ(first.out, "$HEX[c3a9c3bf00]\n");
    EXPECT_EQ(searched_inputs({first.out.substr(0, first.out.size() - 1)}),
              (std::vector<std::string>{"c3a9c3bf00"}));
    // With --raw "$HEX[e9]" is its own eight bytes, which read as Latin-1 are unchanged (no
    // record), and results are written unchanged.
    ToolResult raw = run_tool({"--raw", "-m", "decode", "-e", "iso-8859-1", "$HEX[e9]", "\xe9:"});
    EXPECT_EQ(raw.out, "\xc3\xa9:\n");
}

// Several arguments whose records together pass the 2 MiB buffer many times over: the output is
// complete and in argument order, exactly the outputs of the arguments run one by one.
TEST(cli_args_test, large_output_of_several_arguments_arrives_whole_and_in_order) {
    std::vector<std::string> inputs = {std::string(60000, '\x80'), std::string(50000, '\x9f'),
                                       "small", std::string(70000, '\xa4')};
    std::vector<std::string> base = {"-F", "json", "-m", "decode", "-e", "ascii", "-e", "cp437",
                                     "--raw"};
    std::string separately;
    for (const auto& in : inputs) {
        std::vector<std::string> args = base;
        args.push_back(in);
        ToolResult one = run_tool(args);
        ASSERT_EQ(one.status, 0);
        separately += one.out;
    }
    std::vector<std::string> args = base;
    args.insert(args.end(), inputs.begin(), inputs.end());
    ToolResult all = run_tool(args);
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_GT(all.out.size(), size_t(3 * 0x200000));
    EXPECT_TRUE(all.out == separately) << "sizes " << all.out.size() << " " << separately.size();
    std::vector<std::string> lines = split(all.out, '\n');
    ASSERT_EQ(lines.size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); i++)
        EXPECT_NE(lines[i].find("\"input_hex\":\"" + hex_of(inputs[i]) + "\""), std::string::npos)
            << i;
    if (have_python()) {
        EXPECT_EQ(check_json_lines(all.out).substr(0, 2), "4 ");
    }
}
