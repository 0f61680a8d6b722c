// End-to-end tests of --list-encodings: header, one row per registry entry, footer.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "registry.h"
#include "run_tool.h"

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The row of one entry as the listing must show it: name in 30 columns, two spaces, the aliases
// separated by a comma and a space.
std::string row_of(const EncodingEntry& entry) {
    std::string row = entry.descriptor.name;
    if (row.size() < 30) row.resize(30, ' ');
    row += " ";
    for (int i = 0; entry.aliases[i] != nullptr; i++) row += std::string(i ? ", " : " ") + entry.aliases[i];
    return row;
}

}  // namespace

TEST(cli_listing_test, every_entry_in_registry_order) {
    ToolResult r = run_tool({"-l"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");  // no start-up line
    std::vector<std::string> lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 2u + 106u + 2u);
    EXPECT_EQ(lines[0], "Encoding                        Aliases");
    EXPECT_EQ(lines[1], "--------                        -------");
    for (int i = 0; i < 106; i++) {
        ASSERT_NE(encodings[i].descriptor.name, nullptr);
        EXPECT_EQ(lines[2 + i], row_of(encodings[i])) << "entry " << i;
    }
    EXPECT_EQ(encodings[106].descriptor.name, nullptr);
    const std::string footer = "\n106 encodings\n";
    ASSERT_GE(r.out.size(), footer.size());
    EXPECT_EQ(r.out.substr(r.out.size() - footer.size()), footer);

    // A few rows written out in full, the longest alias list and the longest name among them.
    const std::string literal_rows[] = {
        "ASCII                           US-ASCII, ANSI_X3.4-1968, iso-ir-6, csASCII, us-ascii, 646",
        "ISO-8859-1                      Latin-1, latin1, iso-ir-100, csISOLatin1, l1, IBM819, iso88591",
        "Adobe-Standard-Encoding         adobe-standard, csAdobeStandardEncoding",
        "EUC-KR                          euc-kr, euckr, csEUCKR, KS_C_5601-1987, korean, iso-ir-149",
    };
    EXPECT_EQ(lines[2 + 0], literal_rows[0]);
    EXPECT_EQ(lines[2 + 1], literal_rows[1]);
    EXPECT_EQ(lines[2 + 86], literal_rows[2]);
    EXPECT_EQ(lines[2 + 105], literal_rows[3]);
}

// The listing ignores -e and -x and ends the run where it stands, before later options.
TEST(cli_listing_test, selection_and_later_options_do_not_matter) {
    const std::string full = run_tool({"-l"}).out;
    ASSERT_FALSE(full.empty());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--list-encodings"}, {"--list"}, {"-e", "ascii", "-l"},
          {"-x", "ascii", "-x", "utf-8", "--list-encodings"}, {"-l", "-m", "bad"}, {"-l", "-z"},
          {"-l", "-h"}, {"-j", "0", "-l", "word"}}) {
        ToolResult r = run_tool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, full);
    }
}

TEST(cli_listing_test, earlier_exits_win_over_listing) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {{{"-V", "-l"}, 0}, {{"-m", "bad", "-l"}, 1}, {{"-h", "-l"}, 0}};
    for (const Case& c : cases) {
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
}

// A listing that cannot be written is not a success.
TEST(cli_listing_test, full_device_is_a_write_error) {
    ToolResult r = run_tool({"-l"}, "", "/dev/full");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Write error: ", 0), 0u) << r.err;
}
