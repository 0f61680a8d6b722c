// End-to-end tests of two-step transcode chains (--depth above 1): which first-step results are
// kept, the second step over them, and how its "transcode2" records are labelled and filtered.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "chains.h"
#include "charconv.h"
#include "output_check.h"
#include "registry.h"
#include "run_tool.h"

namespace {

// "cafÃ©": the UTF-8 of café read as Latin-1 and written again as UTF-8.
const std::string GARBLED = "caf\xc3\x83\xc2\xa9";
// Four encodings keep these runs short: the second step costs kept × E × (E − 1) pairs.
const std::vector<std::string> FOUR = {"-e", "latin1", "-e", "windows-1252", "-e", "koi8-r",
                                       "-e", "utf-8"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

int count_op(const std::vector<Row>& rows, const std::string& op) {
    int n = 0;
    for (const auto& row : rows) n += row.op == op;
    return n;
}

std::string unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// What the table would take: at most 1024 bytes of valid UTF-8 with a nonzero rating.
bool keepable(const std::string& hex) {
    std::string bytes = unhex(hex);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t n = int32_t(bytes.size());
    return n <= CHAIN_MAXLEN && charconv_is_valid_utf8(p, n) && chain_rating(p, n) > 0;
}

int32_t rating_of_hex(const std::string& hex) {
    std::string bytes = unhex(hex);
    return chain_rating(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
}

}  // namespace

TEST(cli_chains_test, depth_one_never_chains_and_every_depth_above_one_is_two) {
    const std::vector<std::string> base = with({"-m", "transcode"}, FOUR);
    for (const char* depth : {"1", "0", "-3"}) {
        std::vector<Row> rows = tsv_rows(with(with(base, {"-d", depth}), {GARBLED}));
        EXPECT_GT(count_op(rows, "transcode"), 0);
        EXPECT_EQ(count_op(rows, "transcode2"), 0) << depth;
    }
    EXPECT_EQ(count_op(tsv_rows(with(base, {GARBLED})), "transcode2"), 0);

    ToolResult two = run_tool(with(with(base, {"-v", "--depth", "2"}), {GARBLED, "\xc3\xa9"}));
    EXPECT_NE(two.out.find("  transcode2 "), std::string::npos);
    for (const char* depth : {"5", "50"}) {
        ToolResult more = run_tool(with(with(base, {"-v", "--depth", depth}), {GARBLED, "\xc3\xa9"}));
        EXPECT_EQ(more.status, 0);
        EXPECT_EQ(more.out, two.out) << depth;
    }
}

// é through Latin-1, Latin-9 and UTF-8, in full. Only ISO-8859-1>UTF-8 (Ã©) is kept: UTF-8>
// ISO-8859-1 gives the single byte E9, not UTF-8. Of its second steps, Latin-1 -> Latin-9 and
// back give the kept text itself (no record, not even from later strategies), Latin-9 -> UTF-8
// repeats Latin-1 -> UTF-8 (a duplicate), and UTF-8 -> either gives the input back.
TEST(cli_chains_test, second_step_labels_and_filters) {
    const std::vector<std::string> args = {"-v", "-m", "transcode", "-d", "2", "-e", "latin1",
                                           "-e", "latin9", "-e", "utf-8", "\xc3\xa9"};
    ToolResult r = run_tool(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "[input: $HEX[c3a9]]\n"
              "  transcode ISO-8859-1 -> UTF-8: $HEX[c383c2a9]\n"
              "  transcode UTF-8 -> ISO-8859-1: $HEX[e9]\n"
              "  transcode2 ISO-8859-1>UTF-8 | ISO-8859-1 -> UTF-8: $HEX[c383c283c382c2a9]\n");
    // Without deduplication the Latin-9 duplicates are written, so ISO-8859-15>UTF-8 is kept too
    // (equal rating, after the first); the identity test still hides Latin-1 <-> Latin-9, and the
    // way back to the input is no longer dropped.
    std::vector<std::string> all = args;
    all.insert(all.begin(), "-U");
    r = run_tool(all);
    EXPECT_EQ(r.out,
              "[input: $HEX[c3a9]]\n"
              "  transcode ISO-8859-1 -> UTF-8: $HEX[c383c2a9]\n"
              "  transcode ISO-8859-15 -> UTF-8: $HEX[c383c2a9]\n"
              "  transcode UTF-8 -> ISO-8859-1: $HEX[e9]\n"
              "  transcode UTF-8 -> ISO-8859-15: $HEX[e9]\n"
              "  transcode2 ISO-8859-1>UTF-8 | ISO-8859-1 -> UTF-8: $HEX[c383c283c382c2a9]\n"
              "  transcode2 ISO-8859-1>UTF-8 | ISO-8859-15 -> UTF-8: $HEX[c383c283c382c2a9]\n"
              "  transcode2 ISO-8859-1>UTF-8 | UTF-8 -> ISO-8859-1: $HEX[c3a9]\n"
              "  transcode2 ISO-8859-1>UTF-8 | UTF-8 -> ISO-8859-15: $HEX[c3a9]\n"
              "  transcode2 ISO-8859-15>UTF-8 | ISO-8859-1 -> UTF-8: $HEX[c383c283c382c2a9]\n"
              "  transcode2 ISO-8859-15>UTF-8 | ISO-8859-15 -> UTF-8: $HEX[c383c283c382c2a9]\n"
              "  transcode2 ISO-8859-15>UTF-8 | UTF-8 -> ISO-8859-1: $HEX[c3a9]\n"
              "  transcode2 ISO-8859-15>UTF-8 | UTF-8 -> ISO-8859-15: $HEX[c3a9]\n");
}

// `-m all` chains what `-m transcode` chains: a first-step result already written by the decode
// or encode stage is still offered to the chain table. The chain records of `-m all` are those of
// `-m transcode` less the results the earlier stages of `-m all` wrote, in the same order.
TEST(cli_chains_test, all_mode_chains_what_transcode_mode_chains) {
    ToolResult r = run_tool({"-v", "-m", "all", "-d", "2", "-e", "latin1", "-e", "latin9", "-e",
                             "utf-8", "\xc3\xa9"});
    EXPECT_NE(r.out.find("  transcode2 ISO-8859-1>UTF-8 | ISO-8859-1 -> UTF-8: "
                         "$HEX[c383c283c382c2a9]\n"),
              std::string::npos)
        << r.out;
    for (const std::string& input : {GARBLED, std::string("\xc3\xa9"), std::string("Stra\xc3\x9f" "e")}) {
        const std::vector<Row> all = tsv_rows(with(FOUR, {"-m", "all", "-d", "2", input}));
        const std::vector<Row> transcode = tsv_rows(with(FOUR, {"-m", "transcode", "-d", "2", input}));
        std::set<std::string> earlier;
        std::vector<std::string> want, got;
        for (const auto& row : all) {
            if (row.op == "transcode2")
                got.push_back(row.enc + " " + row.target + " " + row.strategy + " " + row.output_hex);
            else
                earlier.insert(row.output_hex);
        }
        for (const auto& row : transcode)
            if (row.op == "transcode2" && !earlier.count(row.output_hex))
                want.push_back(row.enc + " " + row.target + " " + row.strategy + " " + row.output_hex);
        EXPECT_FALSE(want.empty()) << input;
        EXPECT_EQ(got, want) << input;
    }
}

// The second step over a kept text A>B is the transcode stage run on that text: with
// --no-unique, the chain records of each kept entry are exactly the transcode records of a run
// whose input is the kept text (X as A, Y as B, same strategies, same order). Chain records come
// after every transcode record, grouped by kept entry in descending rating, ties in search order.
// ASCII as X decodes every kept text with errors and, as X and Y at once, would not give the
// kept text back: both show in the comparison.
TEST(cli_chains_test, second_step_is_a_transcode_of_each_kept_text) {
    const std::vector<std::string> encs = {"-e", "ascii", "-e", "latin1", "-e", "windows-1252",
                                           "-e", "utf-8"};
    std::vector<Row> rows = tsv_rows(with(with({"-U", "-m", "transcode", "-d", "2"}, encs),
                                          {GARBLED}));
    std::vector<std::string> labels;                      // kept entries, in record order
    std::map<std::string, std::vector<Row>> chained;      // their records
    std::map<std::string, std::string> kept_hex;          // the first-step text of each label
    std::map<std::string, size_t> first_step_position;
    bool in_chains = false;
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& row = rows[i];
        if (row.op == "transcode") {
            ASSERT_FALSE(in_chains) << "transcode record after a chain record, row " << i;
            if (!keepable(row.output_hex)) continue;
            std::string label = row.enc + ">" + row.target;
            ASSERT_EQ(kept_hex.count(label), 0u) << "two candidates for " << label;
            kept_hex[label] = row.output_hex;
            first_step_position[label] = i;
            continue;
        }
        ASSERT_EQ(row.op, "transcode2");
        in_chains = true;
        size_t bar = row.enc.find(" | ");
        ASSERT_NE(bar, std::string::npos) << row.enc;
        std::string label = row.enc.substr(0, bar);
        if (labels.empty() || labels.back() != label) {
            ASSERT_EQ(chained.count(label), 0u) << label << " records are not contiguous";
            labels.push_back(label);
        }
        chained[label].push_back({"transcode", row.enc.substr(bar + 3), row.target, row.strategy,
                                  row.output_hex});
    }
    ASSERT_EQ(labels.size(), 4u);
    for (size_t i = 0; i < labels.size(); i++) {
        ASSERT_EQ(kept_hex.count(labels[i]), 1u) << labels[i];
        if (i == 0) continue;
        int32_t before = rating_of_hex(kept_hex[labels[i - 1]]);
        int32_t now = rating_of_hex(kept_hex[labels[i]]);
        EXPECT_GE(before, now) << labels[i];
        if (before == now) {
            EXPECT_LT(first_step_position[labels[i - 1]], first_step_position[labels[i]]);
        }
    }
    for (const auto& label : labels) {
        std::vector<Row> direct = tsv_rows(with(with({"-U", "-m", "transcode"}, encs),
                                                {"$HEX[" + kept_hex[label] + "]"}));
        const std::vector<Row>& mine = chained[label];
        ASSERT_EQ(mine.size(), direct.size()) << label;
        for (size_t i = 0; i < mine.size(); i++) {
            EXPECT_EQ(mine[i].enc + " -> " + mine[i].target + " " + mine[i].strategy + " " +
                          mine[i].output_hex,
                      direct[i].enc + " -> " + direct[i].target + " " + direct[i].strategy + " " +
                          direct[i].output_hex)
                << label << " record " << i;
        }
    }
}

// With deduplication no chain result repeats an earlier result of the input, nor the input
// itself, though the second step produces both.
TEST(cli_chains_test, duplicate_filter_covers_chain_results) {
    const std::vector<std::string> args =
        with(with({"-m", "transcode", "-d", "2"}, FOUR), {GARBLED});
    const std::string input_hex = hex_of(GARBLED);
    auto chain_repeats = [&](const std::vector<Row>& rows) {
        int repeats = 0, inputs = 0;
        std::set<std::string> earlier;
        for (const auto& row : rows) {
            if (row.op == "transcode2") {
                repeats += earlier.count(row.output_hex) > 0;
                inputs += row.output_hex == input_hex;
            }
            earlier.insert(row.output_hex);
        }
        return std::make_pair(repeats, inputs);
    };
    std::vector<Row> unique = tsv_rows(args);
    EXPECT_GT(count_op(unique, "transcode2"), 0);
    EXPECT_EQ(chain_repeats(unique), std::make_pair(0, 0));
    std::pair<int, int> all = chain_repeats(tsv_rows(with({"-U"}, args)));
    EXPECT_GT(all.first, 0);
    EXPECT_GT(all.second, 0);
}

// Only first-step results with non-ASCII characters are kept. An ASCII input read as UTF-16LE
// gives CJK text, which the strategies write into ASCII and KOI8-R as ASCII escapes; into
// UTF-16LE it gets NUL bytes. Plenty of transcode records, none kept for a second step.
TEST(cli_chains_test, ascii_input_gives_no_chain_records) {
    std::vector<Row> rows = tsv_rows({"-U", "-m", "transcode", "-d", "2", "-e", "ascii", "-e",
                                      "koi8-r", "-e", "utf-16le", "Hello world, 100%"});
    EXPECT_GT(count_op(rows, "transcode"), 0);
    EXPECT_EQ(count_op(rows, "transcode2"), 0);
}

// --no-errors applies to both steps: a chain record needs a clean decode as X (so never X =
// ASCII, as every kept text holds non-ASCII) and a clean strict encoding as Y.
TEST(cli_chains_test, no_errors_filters_either_step) {
    const std::vector<std::string> encs = {"-e", "ascii", "-e", "latin1", "-e", "windows-1252",
                                           "-e", "utf-8"};
    auto count = [&](bool no_errors) {
        std::vector<std::string> args = with({"-m", "transcode", "-d", "2"}, encs);
        if (no_errors) args.insert(args.begin(), "-E");
        int chains = 0, with_strategy = 0, from_ascii = 0;
        for (const auto& row : tsv_rows(with(args, {GARBLED}))) {
            if (row.op != "transcode2") continue;
            chains++;
            with_strategy += !row.strategy.empty();
            from_ascii += row.enc.find(" | ASCII") != std::string::npos;
        }
        return std::vector<int>{chains, with_strategy, from_ascii};
    };
    std::vector<int> all = count(false), clean = count(true);
    EXPECT_GT(all[1], 0);
    EXPECT_GT(all[2], 0);
    EXPECT_GT(clean[0], 0);
    EXPECT_EQ(clean[1], 0);
    EXPECT_EQ(clean[2], 0);
}

// Chain records take their place in the JSON line: separators, labels, strict JSON.
TEST(cli_chains_test, json_lines_hold_chain_records) {
    ToolResult r = run_tool({"-F", "json", "-m", "transcode", "-d", "2", "-e", "latin1", "-e",
                             "latin9", "-e", "utf-8", "\xc3\xa9", "abc"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"input\":\"\xc3\xa9\",\"input_hex\":\"c3a9\",\"results\":["
              "{\"op\":\"transcode\",\"enc\":\"ISO-8859-1\",\"target\":\"UTF-8\","
              "\"output\":\"\xc3\x83\xc2\xa9\"},"
              "{\"op\":\"transcode\",\"enc\":\"UTF-8\",\"target\":\"ISO-8859-1\","
              "\"output\":\"\\u00E9\",\"output_hex\":\"e9\"},"
              "{\"op\":\"transcode2\",\"enc\":\"ISO-8859-1>UTF-8 | ISO-8859-1\","
              "\"target\":\"UTF-8\",\"output\":\"\xc3\x83\xc2\x83\xc3\x82\xc2\xa9\"}]}\n"
              "{\"input\":\"abc\",\"input_hex\":\"616263\",\"results\":[]}\n");
    if (have_python()) {
        EXPECT_EQ(check_json_lines(r.out), "2 1");
    }
}
