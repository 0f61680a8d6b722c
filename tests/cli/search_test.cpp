// End-to-end tests of the search: the decode, encode and transcode stages, the identity, error
// and duplicate filters, and the order of records.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output_check.h"
#include "registry.h"
#include "run_tool.h"

// "cafÃ©": the UTF-8 of café read as Latin-1 and written again as UTF-8.
static const std::string GARBLED = "caf\xc3\x83\xc2\xa9";
static const std::string E_ACUTE = "\xc3\xa9";

static int registry_index(const std::string& name) {
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++)
        if (name == encodings[i].descriptor.name) return i;
    ADD_FAILURE() << "unknown encoding " << name;
    return -1;
}

TEST(cli_search_test, overview_example_in_decode_mode) {
    // Latin-1 and Windows-1252 read each byte as one character; UTF-8 reproduces the input.
    const std::string latin1 = "636166c383c283c382c2a9", cp1252 = "636166c383c692c382c2a9";
    ToolResult r = run_tool({"-m", "decode", "-e", "windows-1252", "-e", "iso-8859-1", "-e",
                             "utf-8", GARBLED});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "$HEX[" + latin1 + "]\n$HEX[" + cp1252 + "]\n");
    r = run_tool({"--raw", "-m", "decode", "-e", "iso-8859-1", "-e", "windows-1252", GARBLED});
    EXPECT_EQ(r.out, "caf\xc3\x83\xc2\x83\xc3\x82\xc2\xa9\ncaf\xc3\x83\xc6\x92\xc3\x82\xc2\xa9\n");
}

TEST(cli_search_test, identity_error_and_duplicate_filters) {
    struct { std::vector<std::string> args; std::string want; } cases[] = {
        // Every clean strict reading equals the input: nothing at all.
        {{"-v", "-m", "decode", "-e", "ascii", "-e", "iso-8859-1", "-e", "utf-8", "abc"}, ""},
        // Latin-1 and Windows-1252 agree on C3 A9: one record, from the first in registry order.
        {{"-v", "-m", "decode", "-e", "windows-1252", "-e", "latin1", E_ACUTE},
         "[input: $HEX[c3a9]]\n  decode ISO-8859-1: $HEX[c383c2a9]\n"},
        {{"-v", "-U", "-m", "decode", "-e", "windows-1252", "-e", "latin1", E_ACUTE},
         "[input: $HEX[c3a9]]\n  decode ISO-8859-1: $HEX[c383c2a9]\n"
         "  decode Windows-1252: $HEX[c383c2a9]\n"},
        // ASCII cannot read C3 A9 cleanly: with --no-errors it gives nothing.
        {{"-v", "-E", "-m", "decode", "-e", "ascii", "-e", "latin1", E_ACUTE},
         "[input: $HEX[c3a9]]\n  decode ISO-8859-1: $HEX[c383c2a9]\n"},
        // The same text for two inputs is written for each.
        {{"-m", "decode", "-e", "latin1", E_ACUTE, E_ACUTE}, "$HEX[c383c2a9]\n$HEX[c383c2a9]\n"},
        // Results differing only by a trailing NUL are distinct (UTF-16LE "a" and UTF-32LE "a").
        {{"--raw", "-m", "encode", "-e", "utf-16le", "-e", "utf-32le", "a"},
         std::string("a\0\na\0\0\0\n", 8)},
    };
    for (const auto& c : cases) {
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.want) << c.args.back();
    }

    // Strategies of one encoding: --no-unique shows every result, the default only new ones,
    // always in the same order.
    std::vector<Row> all = tsv_rows({"-U", "-m", "decode", "-e", "ascii", E_ACUTE});
    std::vector<Row> unique = tsv_rows({"-m", "decode", "-e", "ascii", E_ACUTE});
    std::vector<Row> first_seen;
    std::set<std::string> seen;
    for (const auto& row : all) {
        EXPECT_FALSE(row.strategy.empty());
        if (seen.insert(row.output_hex).second) first_seen.push_back(row);
    }
    EXPECT_GT(all.size(), unique.size());
    ASSERT_EQ(unique.size(), first_seen.size());
    for (size_t i = 0; i < unique.size(); i++) {
        EXPECT_EQ(unique[i].strategy, first_seen[i].strategy);
        EXPECT_EQ(unique[i].output_hex, first_seen[i].output_hex);
    }
}

// Pure ASCII input: records only from the encodings whose tables (or forms) read the letters as
// other characters; with --no-unique every one of them shows up.
TEST(cli_search_test, ascii_input_only_from_encodings_that_read_it_differently) {
    const std::string word = "Hello";
    std::set<std::string> differ = {"UTF-16", "UTF-16BE", "UTF-16LE", "UTF-32", "UTF-32BE",
                                    "UTF-32LE"};
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) {
        const uint32_t* table = encodings[i].descriptor.to_unicode;
        if (encodings[i].descriptor.kind != CHARCONV_SINGLE_BYTE || table == nullptr) continue;
        for (unsigned char c : word)
            if (table[c] != c) differ.insert(encodings[i].descriptor.name);
    }
    std::set<std::string> found_all, found_unique;
    std::set<std::string> outputs;
    for (const auto& row : tsv_rows({"-U", "-m", "decode", word})) found_all.insert(row.enc);
    for (const auto& row : tsv_rows({"-m", "decode", word})) {
        found_unique.insert(row.enc);
        EXPECT_TRUE(outputs.insert(row.output_hex).second) << "duplicate from " << row.enc;
    }
    EXPECT_EQ(found_all, differ);
    EXPECT_TRUE(std::includes(differ.begin(), differ.end(), found_unique.begin(),
                              found_unique.end()));
    EXPECT_TRUE(found_unique.count("CP037"));
}

TEST(cli_search_test, encode_stage) {
    // A character the target holds: one record, no strategy.
    ToolResult r = run_tool({"-v", "-m", "encode", "-e", "iso-8859-1", E_ACUTE});
    EXPECT_EQ(r.out, "[input: $HEX[c3a9]]\n  encode ISO-8859-1: $HEX[e9]\n");
    // One it does not: one record per strategy whose result is new, each labelled.
    std::vector<Row> rows = tsv_rows({"-m", "encode", "-e", "ascii", E_ACUTE});
    std::map<std::string, std::string> by_strategy;
    std::set<std::string> outputs;
    for (const auto& row : rows) {
        EXPECT_EQ(row.op, "encode");
        EXPECT_EQ(row.enc, "ASCII");
        EXPECT_FALSE(row.strategy.empty());
        EXPECT_TRUE(outputs.insert(row.output_hex).second) << row.strategy;
        by_strategy[row.strategy] = row.output_hex;
    }
    EXPECT_EQ(by_strategy["replacement_question"], hex_of("?"));
    EXPECT_EQ(by_strategy["html_decimal"], hex_of("&#233;"));
    EXPECT_EQ(by_strategy["url_encoding"], hex_of("%C3%A9"));
    EXPECT_EQ(by_strategy.count("strict"), 0u);
    std::vector<Row> all = tsv_rows({"-U", "-m", "encode", "-e", "ascii", E_ACUTE});
    std::set<std::string> distinct;
    for (const auto& row : all) distinct.insert(row.output_hex);
    EXPECT_EQ(rows.size(), distinct.size());
    // Input that is not UTF-8 has nothing to encode, whatever the mode.
    EXPECT_EQ(run_tool({"-m", "encode", "$HEX[e9]"}).out, "");
    for (const auto& row : tsv_rows({"-m", "all", "-e", "ascii", "-e", "latin1", "-e", "utf-16be",
                                     "$HEX[63e9]"}))
        EXPECT_NE(row.op, "encode");
}

// The default mode repairs the overview's garbled text: the first encoding that holds Ã and ©
// gives back the UTF-8 of café, and no later encoding repeats it.
TEST(cli_search_test, default_mode_repairs_the_overview_example) {
    const std::string repaired = hex_of("caf\xc3\xa9");
    std::vector<Row> rows = tsv_rows({GARBLED});
    int count = 0;
    for (const auto& row : rows) {
        EXPECT_TRUE(row.op == "decode" || row.op == "encode") << row.op;
        if (row.output_hex != repaired) continue;
        count++;
        EXPECT_EQ(row.op, "encode");
        EXPECT_EQ(row.enc, "ISO-8859-1");
        EXPECT_EQ(row.strategy, "");
    }
    EXPECT_EQ(count, 1);
    ToolResult r = run_tool({"-v", "-e", "latin1", "-e", "windows-1252", GARBLED});
    EXPECT_NE(r.out.find("\n  encode ISO-8859-1: $HEX[" + repaired + "]\n"), std::string::npos);
    EXPECT_EQ(r.out.find("encode Windows-1252"), std::string::npos) << r.out;
}

TEST(cli_search_test, transcode_pairs) {
    // Four encodings, each pair one clean record whatever the first step met: 4 x 3 pairs.
    std::vector<Row> rows = tsv_rows({"-U", "-m", "transcode", "-e", "utf-16be", "-e", "utf-16le",
                                      "-e", "utf-32be", "-e", "utf-32le", E_ACUTE});
    std::set<std::pair<std::string, std::string>> pairs;
    for (const auto& row : rows) {
        EXPECT_EQ(row.op, "transcode");
        EXPECT_NE(row.enc, row.target);
        EXPECT_TRUE(pairs.insert({row.enc, row.target}).second) << row.enc << " " << row.target;
    }
    EXPECT_EQ(rows.size(), 12u);
    // Registry order: A, then B.
    for (size_t i = 1; i < rows.size(); i++) {
        auto key = [](const Row& r) {
            return std::make_pair(registry_index(r.enc), registry_index(r.target));
        };
        EXPECT_LT(key(rows[i - 1]), key(rows[i]));
    }
    // A pair whose strict encoding gives the input back writes nothing, not even from the later
    // strategies: Latin-1 and Latin-9 agree on C3 and A9.
    EXPECT_EQ(run_tool({"-U", "-m", "transcode", "-e", "latin1", "-e", "latin9", E_ACUTE}).out, "");
    // An undecodable byte becomes U+FFFD in the first step and the record carries the error.
    // Strategy 0 has no name even then; UTF-8 -> ASCII needs the strategies for U+FFFD.
    ToolResult r = run_tool({"-v", "-m", "transcode", "-e", "ascii", "-e", "utf-8", "$HEX[41ff]"});
    std::vector<std::string> lines = split(r.out, '\n');
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "[input: $HEX[41ff]]");
    EXPECT_EQ(lines[1], "  transcode ASCII -> UTF-8: $HEX[41efbfbd]");
    EXPECT_EQ(lines[2], "  transcode UTF-8 -> ASCII (replacement_question): A?");
    for (size_t i = 2; i < lines.size(); i++)
        EXPECT_EQ(lines[i].rfind("  transcode UTF-8 -> ASCII (", 0), 0u) << lines[i];
    EXPECT_EQ(run_tool({"-E", "-m", "transcode", "-e", "ascii", "-e", "utf-8", "$HEX[41ff]"}).out,
              "");
}

// Across all stages: records come in stage order, encodings in registry order within a
// single-step stage, and in the default unique mode no output is written twice for an input.
TEST(cli_search_test, record_order_and_deduplication_across_stages) {
    std::vector<std::string> args = {"-m", "all", "-e", "ascii", "-e", "latin1", "-e",
                                     "windows-1252", "-e", "utf-8", "-e", "utf-16le", "-e",
                                     "koi8-r", GARBLED};
    std::vector<Row> rows = tsv_rows(args);
    std::map<std::string, int> stage = {{"decode", 0}, {"encode", 1}, {"transcode", 2}};
    std::set<std::string> outputs;
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_TRUE(outputs.insert(rows[i].output_hex).second) << i;
        if (i == 0) continue;
        const Row &a = rows[i - 1], &b = rows[i];
        ASSERT_LE(stage[a.op], stage[b.op]) << i;
        if (a.op == b.op && a.op != "transcode") {
            EXPECT_LE(registry_index(a.enc), registry_index(b.enc)) << i;
        }
    }
    EXPECT_EQ(rows.front().op, "decode");
    EXPECT_EQ(rows.back().op, "transcode");
    // The unique records are the first sightings of the --no-unique run, in the same order.
    args.insert(args.begin(), "-U");
    std::vector<Row> all = tsv_rows(args);
    std::vector<Row> first;
    std::set<std::string> seen;
    for (const auto& row : all)
        if (seen.insert(row.output_hex).second) first.push_back(row);
    ASSERT_EQ(first.size(), rows.size());
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_EQ(first[i].op + first[i].enc + first[i].target + first[i].strategy,
                  rows[i].op + rows[i].enc + rows[i].target + rows[i].strategy);
    }
}
