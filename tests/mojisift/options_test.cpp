// Unit tests of option parsing, number clamping and encoding selection, without the binary.
#include "options.h"

#include <getopt.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "registry.h"

namespace {

// Every setting the parser writes, for comparing a whole run at once.
struct Settings {
    // The initial values repeat what parse() assigns to the globals, so a default Settings is the
    // expected outcome of an empty command line. A default changed in one place has to change in
    // the other.
    int32_t op_mode = 3, out_format = 0, do_hex = 1, do_unique = 1, do_no_errors = 0, do_verbose = 0,
            do_suggest = 0, max_depth = 1, maxt = 8;

    // The braces fill the fields by position, and all of them are int32_t, so two globals listed
    // in the wrong order would still compile. Keep this list in the order of the declarations
    // above.
    static Settings current() {
        return {OpMode, OutFormat, DoHex, DoUnique, DoNoErrors, DoVerbose, DoSuggest, MaxDepth, Maxt};
    }
    // The defaulted comparison picks up a new field by itself, but current() and the printer below
    // do not; a field missing from current() would keep its default and hide a wrong setting.
    bool operator==(const Settings&) const = default;
};

// GoogleTest finds this operator through the namespace of Settings and prints both sides with it
// when a comparison fails, instead of a dump of raw bytes.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
    return os << "mode " << s.op_mode << " format " << s.out_format << " hex " << s.do_hex << " unique "
              << s.do_unique << " no_errors " << s.do_no_errors << " verbose " << s.do_verbose << " suggest "
              << s.do_suggest << " depth " << s.max_depth << " threads " << s.maxt;
}

// Resets the run settings to their initial values (threads: 8) and parses one command line,
// keeping the argument vector alive because the -e and -x lists point into it.
class ParseFixture : public ::testing::Test {
protected:
    // Owns the text of the arguments. The pointers in argv lead into these strings, so this vector
    // must not change while they or the encoding lists are in use.
    std::vector<std::string> storage;
    std::vector<char*> argv;
    const char* input_path = nullptr;

    // Returns what parse_options returns: the index in argv of the first positional argument. The
    // program name takes index 0, so n arguments without a positional one give n + 1.
    int parse(const std::vector<std::string>& args) {
        OpMode = 3;
        OutFormat = 0;
        DoHex = 1;
        DoUnique = 1;
        DoNoErrors = 0;
        DoVerbose = 0;
        DoSuggest = 0;
        MaxDepth = 1;
        Maxt = 8;
        // This comes before storage is reassigned, because the lists may still point into the
        // strings of the previous call. It also keeps names from one parse out of the next.
        release_encoding_lists();
        optind = 0;  // glibc: reinitialise getopt completely
        storage = args;
        // The program name has to go in before any pointer is taken: inserting moves the strings,
        // and a short string keeps its characters inside the object itself.
        storage.insert(storage.begin(), "mojisift");
        argv.clear();
        for (std::string& s : storage) argv.push_back(s.data());
        // The closing null matches what main receives. It is not counted, since the argument count
        // passed below is the size of storage.
        argv.push_back(nullptr);
        input_path = nullptr;
        return parse_options(int(storage.size()), argv.data(), &input_path);
    }

    // Runs before the fixture's members are destroyed, so the lists are released while the strings
    // behind them still exist.
    void TearDown() override { release_encoding_lists(); }

    // Collects registry indices in ascending order, whatever the order on the command line, so
    // expected lists must be ascending too. The table ends at the entry with a null name.
    std::vector<int> enabled_entries() {
        std::vector<int> on;
        for (int i = 0; encodings[i].descriptor.name != nullptr; i++)
            if (encodings[i].enabled) on.push_back(i);
        return on;
    }
};

// The brackets make empty arguments and stray spaces visible in a failure trace: "-e" and "ascii "
// become "[-e] [ascii ] ".
std::string join(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += "[" + a + "] ";
    return s;
}

}  // namespace

using options_test = ParseFixture;

TEST_F(options_test, settings_from_options) {
    // Starts from the defaults and applies one change, so a case names just the settings that
    // differ. The parameter is generic because each lambda passed in has a type of its own.
    auto with = [](auto change) {
        Settings s;
        change(s);
        return s;
    };
    struct Case {
        std::vector<std::string> args;
        Settings expected;
    };
    // Shortened names such as --mo, --no-e and --dep rely on getopt_long accepting an unambiguous
    // prefix, so a new long option with the same beginning can break these cases. The depth
    // 4294967346 is 2^32 + 50: cut to 32 bits it would pass for a plausible 50, while the expected
    // result is INT32_MAX.
    const Case cases[] = {
        {{}, Settings{}},
        {{"-m", "decode"}, with([](Settings& s) { s.op_mode = 1; })},
        {{"-m", "encode"}, with([](Settings& s) { s.op_mode = 2; })},
        {{"--mode=both"}, with([](Settings& s) { s.op_mode = 3; })},
        {{"--mo", "transcode"}, with([](Settings& s) { s.op_mode = 4; })},
        {{"-mall"}, with([](Settings& s) { s.op_mode = 7; })},
        {{"-m", "all", "-m", "decode"}, with([](Settings& s) { s.op_mode = 1; })},
        {{"-F", "json"}, with([](Settings& s) { s.out_format = 1; })},
        {{"--format", "tsv"}, with([](Settings& s) { s.out_format = 2; })},
        {{"-F", "tsv", "-F", "lines"}, with([](Settings& s) { s.out_format = 0; })},
        {{"-r"}, with([](Settings& s) { s.do_hex = 0; })},
        {{"--raw"}, with([](Settings& s) { s.do_hex = 0; })},
        {{"-U"}, with([](Settings& s) { s.do_unique = 0; })},
        {{"--no-unique"}, with([](Settings& s) { s.do_unique = 0; })},
        {{"-U", "--unique"}, with([](Settings& s) { s.do_unique = 1; })},
        {{"--unique", "-U"}, with([](Settings& s) { s.do_unique = 0; })},
        {{"-E"}, with([](Settings& s) { s.do_no_errors = 1; })},
        {{"--no-e"}, with([](Settings& s) { s.do_no_errors = 1; })},
        {{"-v"}, with([](Settings& s) { s.do_verbose = 1; })},
        {{"--verb"}, with([](Settings& s) { s.do_verbose = 1; })},
        {{"-s"}, with([](Settings& s) { s.do_suggest = 1; })},
        {{"--suggest"}, with([](Settings& s) { s.do_suggest = 1; })},
        {{"-rUEvs"}, with([](Settings& s) { s.do_hex = 0, s.do_unique = 0, s.do_no_errors = 1, s.do_verbose = 1, s.do_suggest = 1; })},
        {{"-d", "0"}, with([](Settings& s) { s.max_depth = 1; })},
        {{"--depth", "0"}, with([](Settings& s) { s.max_depth = 1; })},
        {{"--depth", "50"}, with([](Settings& s) { s.max_depth = 50; })},
        {{"--depth=-7"}, with([](Settings& s) { s.max_depth = 1; })},
        {{"-d2"}, with([](Settings& s) { s.max_depth = 2; })},
        {{"--dep", "100000"}, with([](Settings& s) { s.max_depth = 100000; })},  // no upper bound
        {{"-d", "4294967346"}, with([](Settings& s) { s.max_depth = INT32_MAX; })},  // too large for 32 bits
        {{"-d", "x"}, with([](Settings& s) { s.max_depth = 1; })},
        {{"-j", "0"}, with([](Settings& s) { s.maxt = 1; })},
        {{"-j", "-4"}, with([](Settings& s) { s.maxt = 1; })},
        {{"-j", "abc"}, with([](Settings& s) { s.maxt = 1; })},
        {{"-j", "1000"}, with([](Settings& s) { s.maxt = 256; })},
        {{"--jobs=3"}, with([](Settings& s) { s.maxt = 3; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        // No case holds a positional argument, so parsing must consume everything: {"-m",
        // "decode"} gives 3, the index just past the last argument.
        EXPECT_EQ(parse(c.args), int(c.args.size()) + 1);
        EXPECT_EQ(Settings::current(), c.expected);
        EXPECT_EQ(input_path, nullptr);
        EXPECT_EQ(NumInclude, 0);
        EXPECT_EQ(NumExclude, 0);
    }
}

TEST_F(options_test, positional_inputs_are_moved_behind_the_options) {
    // After the reordering argv reads mojisift, -j, 3, -e, ascii, first, second, third. Index 5 is
    // therefore the first input, and the inputs keep their relative order.
    EXPECT_EQ(parse({"first", "-j", "3", "second", "-e", "ascii", "third"}), 5);
    EXPECT_EQ(Maxt, 3);
    EXPECT_STREQ(argv[5], "first");
    EXPECT_STREQ(argv[6], "second");
    EXPECT_STREQ(argv[7], "third");

    // The double dash at index 3 ends the options, so the second -j and --help count as inputs
    // from index 4 on and the thread count stays 2.
    EXPECT_EQ(parse({"-j", "2", "--", "-j", "5", "--help"}), 4);
    EXPECT_EQ(Maxt, 2);
    EXPECT_STREQ(argv[4], "-j");
    EXPECT_STREQ(argv[6], "--help");

    EXPECT_EQ(parse({"-", "x"}), 1);  // a lone dash is an input, not an option
}

TEST_F(options_test, file_option_keeps_the_last_value) {
    parse({"-f", "a.txt", "word", "--file=b.txt"});
    EXPECT_STREQ(input_path, "b.txt");
    parse({"-f-"});
    EXPECT_STREQ(input_path, "-");
}

// The lists hold one name per comma-separated piece, in order; repeated options accumulate.
TEST_F(options_test, encoding_values_accumulate_in_order) {
    // A value with k commas gives k + 1 names, empty ones included: "l1,,koi8-r," has three commas
    // and yields "l1", "", "koi8-r" and "".
    parse({"-e", "utf-8,windows-1252", "-x", "ascii", "--encoding=latin1", "-eBig5", "--exclude", "l1,,koi8-r,"});
    const std::vector<std::string> include(IncludeEncodings, IncludeEncodings + NumInclude);
    const std::vector<std::string> exclude(ExcludeEncodings, ExcludeEncodings + NumExclude);
    EXPECT_EQ(include, (std::vector<std::string>{"utf-8", "windows-1252", "latin1", "Big5"}));
    EXPECT_EQ(exclude, (std::vector<std::string>{"ascii", "l1", "", "koi8-r", ""}));
    EXPECT_STREQ(argv[2], "utf-8,windows-1252");  // the argument itself is left as it was
}

// Names that match no entry are reported one per line, -e names first; known ones are not.
TEST_F(options_test, unknown_names_are_reported) {
    struct Case {
        std::vector<std::string> args;
        std::string report;
    };
    // The case with -x first on the command line still expects the -e names first. A trailing
    // space makes "ascii " unknown, a trailing comma reports an empty name, and a repeated name is
    // reported once per mention.
    const Case cases[] = {
        {{}, ""},
        {{"-e", "utf-8,windows-1252", "-x", "LATIN1"}, ""},
        {{"-e", "nosuch"}, "Unknown encoding: nosuch\n"},
        {{"-x", "nosuch", "-e", "utf-8,utf-9", "-e", "ascii "}, "Unknown encoding: utf-9\nUnknown encoding: ascii \nUnknown encoding: nosuch\n"},
        {{"-e", "utf-8,"}, "Unknown encoding: \n"},
        {{"-e", "asc", "-e", "asc"}, "Unknown encoding: asc\nUnknown encoding: asc\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        parse(c.args);
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        int unknown = report_unknown_encodings(out);
        // The stream must be closed before text and size are read; open_memstream guarantees them
        // only after a flush or close. The buffer stays with the caller, hence the free below.
        fclose(out);
        EXPECT_EQ(std::string(text, size), c.report);
        EXPECT_EQ(unknown, int(std::count(c.report.begin(), c.report.end(), '\n')));
        free(text);
    }
}

TEST(options_number_test, clamping) {
    struct Case {
        const char* text;
        int32_t low, high, expected;
    };
    // Text without leading digits counts as 0 and is raised to the low bound. 4294967297 is 2^32 +
    // 1 and 4294967303 is 2^32 + 7, so a wrapped value would be 1 or 7, both inside the range; 256
    // is expected instead.
    const Case cases[] = {
        {"12", 1, 256, 12},
        {"12abc", 1, 256, 12},
        {"  \t+7", 1, 256, 7},
        {"", 1, 256, 1},
        {"-", 1, 256, 1},
        {"0x10", 1, 256, 1},  // base 10: stops at the x
        {"256", 1, 256, 256},
        {"257", 1, 256, 256},
        {"-2147483648", 1, 256, 1},
        {"2147483647", 1, INT32_MAX, INT32_MAX},
        // Beyond 32 bits: the top of the range, never a wrapped value.
        {"2147483648", 1, INT32_MAX, INT32_MAX},
        {"2147483648", 1, 256, 256},
        {"4294967297", 1, 256, 256},
        {"4294967303", 1, 256, 256},
        {"9223372036854775807", 1, INT32_MAX, INT32_MAX},
        {"99999999999999999999", 1, 256, 256},  // beyond 64 bits
        {"-4294967297", 1, 256, 1},
        {"-99999999999999999999", 1, INT32_MAX, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp_number(c.text, c.low, c.high), c.expected) << "\"" << c.text << "\"";
}

TEST(options_number_test, default_thread_count) {
    // Paired by index with the expected values below, so both arrays need the same length. Counts
    // below 1 give one thread and counts above 64 give 64, lower than the 256 that -j accepts.
    const long online[] = {-1, 0, 1, 2, 63, 64, 65, 96, 100000};
    const int32_t expected[] = {1, 1, 1, 2, 63, 64, 64, 64, 64};
    for (size_t i = 0; i < std::size(online); i++)
        EXPECT_EQ(default_thread_count(online[i]), expected[i]) << online[i];
}

TEST_F(options_test, selection_picks_the_named_entry) {
    struct Case {
        std::vector<std::string> args;
        std::vector<int> enabled;
    };
    // The numbers are positions in the registry, so inserting an entry shifts those after it. An
    // exclusion wins over an inclusion, even through another alias, and may leave nothing
    // selected. Naming one entry twice counts it once.
    const Case cases[] = {
        {{"-e", "l1"}, {1}},
        {{"-e", "jis"}, {104}},
        {{"-e", "cp936"}, {98}},
        {{"-e", "EUC-CN"}, {100}},
        {{"-e", "windows-874"}, {11}},
        {{"-e", "UTF8"}, {89}},
        {{"-e", "utf-8", "-e", "windows-1252"}, {18, 89}},
        {{"-e", "utf-8,windows-1252"}, {18, 89}},
        {{"-e", "windows-1252,nosuch,UTF8"}, {18, 89}},
        {{"-e", "utf-8,windows-1252", "-x", "cp1252"}, {89}},
        {{"-e", "utf-8, windows-1252"}, {89}},  // no trimming: " windows-1252" names nothing
        {{"-e", "latin1", "-x", "ISO-8859-1"}, {}},
        {{"-e", "Shift_JIS", "-e", "ascii", "-x", "MS_KANJI"}, {0}},
        {{"-e", "korean", "-e", "KOREAN"}, {105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        parse(c.args);
        EXPECT_EQ(select_encodings(), int(c.enabled.size()));
        // The table size stays at 106 whatever is selected; the number of enabled entries is the
        // return value checked above.
        EXPECT_EQ(Num_encodings, 106);
        EXPECT_EQ(enabled_entries(), c.enabled);
    }
}

TEST_F(options_test, selection_with_exclusions_only) {
    parse({});
    EXPECT_EQ(select_encodings(), 106);
    EXPECT_EQ(Num_encodings, 106);

    // Without -e the selection starts from all 106 entries. Two of these names match, and the
    // unknown one takes nothing away, which leaves 104.
    parse({"-x", "ascii", "-x", "GB18030-2005", "-x", "unknown"});
    EXPECT_EQ(select_encodings(), 104);
    std::vector<int> on = enabled_entries();
    EXPECT_EQ(on.front(), 1);
    EXPECT_EQ(std::count(on.begin(), on.end(), 99), 0);
}

// Every canonical name and alias, in upper and in lower case, selects its own entry and no other.
TEST_F(options_test, every_name_selects_exactly_its_entry) {
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) {
        std::vector<std::string> names = {encodings[i].descriptor.name};
        for (int a = 0; encodings[i].aliases[a] != nullptr; a++) names.push_back(encodings[i].aliases[a]);
        for (const std::string& name : names) {
            std::string upper = name, lower = name;
            // The cast matters because toupper and tolower are undefined for negative values other
            // than EOF, which a signed char can hold.
            for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
            for (char& ch : lower) ch = char(tolower(static_cast<unsigned char>(ch)));
            for (const std::string& variant : {upper, lower}) {
                parse({"-e", variant});
                // A count of 1 also shows that no two entries share a name or alias.
                EXPECT_EQ(select_encodings(), 1) << variant;
                EXPECT_EQ(enabled_entries(), std::vector<int>{i}) << variant;
                parse({"-x", variant});
                EXPECT_EQ(select_encodings(), 105) << variant;
                EXPECT_EQ(encodings[i].enabled, 0) << variant;
            }
        }
    }
}

// Reverse maps are built for enabled single-byte entries only; an entry left out of the run gets none.
TEST_F(options_test, reverse_maps_for_enabled_single_byte_entries) {
    // The registry is global, so an earlier test in the same process may already have built maps.
    // The state is noted first, and a disabled entry is expected to have no map just where it had
    // none before.
    std::vector<int> had_map;
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++)
        had_map.push_back(encodings[i].descriptor.reverse_map != nullptr);

    // Five names are included and koi8-r is taken out again, leaving four. Of these, utf-8 and gbk
    // are not single-byte and must stay without a map although enabled.
    parse({"-e", "ascii", "-e", "cp1252", "-e", "KOI8-R", "-e", "utf-8", "-e", "gbk", "-x", "koi8-r"});
    EXPECT_EQ(select_encodings(), 4);
    build_reverse_maps();
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) {
        const charconv_encoding& d = encodings[i].descriptor;
        SCOPED_TRACE(d.name);
        if (d.kind != CHARCONV_SINGLE_BYTE) {
            EXPECT_EQ(d.reverse_map, nullptr);
        } else if (encodings[i].enabled) {
            EXPECT_NE(d.reverse_map, nullptr);
            EXPECT_GT(d.reverse_count, 0);
        } else if (!had_map[i]) {
            EXPECT_EQ(d.reverse_map, nullptr);
        }
    }
    // Checks ASCII and windows-1252 by index, so the test cannot pass merely because the loop met
    // no enabled single-byte entry.
    EXPECT_NE(encodings[0].descriptor.reverse_map, nullptr);
    EXPECT_NE(encodings[18].descriptor.reverse_map, nullptr);
}
