// End-to-end tests of the command line: help, version, option errors, encoding selection, -j, -f.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "run_tool.h"

namespace {

// Written out independently of the program's copy; the examples hold the UTF-8 text shown.
const std::string expected_usage = R"(Usage: mojisift [OPTIONS] [INPUT...]

Text encoding forensics tool. Discovers how text was corrupted
by exhaustively trying encoding/decoding transformations.

Arguments:
  INPUT...               Input strings to process

Options:
  -f, --file FILE        Read inputs from file (one per line)
  -m, --mode MODE        Operation mode: decode|encode|both|transcode|all
                         (default: both)
  -e, --encoding ENC     Only use these encodings (comma-separated, repeatable)
  -x, --exclude ENC      Exclude these encodings (comma-separated, repeatable)
  -j, --jobs N           Worker threads (default: CPU count)
  -F, --format FMT       Output format: lines|json|tsv (default: lines)
      --depth N          Max transcode chain depth (default: 1)
      --raw              Disable $HEX[] input parsing and output encoding
      --unique           Deduplicate output (default: on)
      --no-unique        Disable deduplication
      --no-errors        Hide results with errors
  -l, --list-encodings   List all supported encodings and exit
  -v, --verbose          Show input headers, encoding names, strategies
  -s, --suggest          Show mojibake suggestions
  -h, --help             Show help
  -V, --version          Show version

Examples:
  echo "cafÃ©" | mojisift -m decode -e utf-8,windows-1252
  echo "café" | mojisift -m encode -e iso-8859-1 -e shift_jis
  mojisift -m both -e ascii "café"
)";

// Like the usage text, this is expected on standard error, with standard output left empty.
const std::string version_line = "mojisift 1.1.0\n";

// `enabled` is what remains of the 106 encodings after -e and -x. The line is expected even when
// that is 0.
std::string startup_line(int enabled, int threads) {
    return "mojisift 1.1.0: " + std::to_string(enabled) + "/106 encodings available, " +
           std::to_string(threads) + " threads\n";
}

// The thread count expected without -j: sysconf's -1 for "unknown" becomes 1, and 128 processors
// give 64. The cap of 64 belongs to the default alone, as an explicit -j may go up to 256.
int default_threads() {
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online < 1 ? 1 : online > 64 ? 64 : int(online);
}

// Parses "mojisift 1.1.0: E/N encodings available, T threads\n"; false when the line is not that.
bool parse_startup(const std::string& err, int* enabled, int* threads) {
    int total = 0;
    // sscanf counts conversions only, so it still returns 3 when the text after the last number is
    // wrong or more text follows.
    if (sscanf(err.c_str(), "mojisift 1.1.0: %d/%d encodings available, %d threads", enabled, &total, threads) != 3)
        return false;
    // Building the line again from the parsed numbers and comparing it whole catches what sscanf
    // lets through, such as a missing newline or extra output after it.
    return total == 106 && err == startup_line(*enabled, *threads);
}

// The brackets make empty arguments and stray spaces visible in a failure trace: {"-e", " ascii"}
// becomes "[-e] [ ascii] ".
std::string join(const std::vector<std::string>& args) {
    std::string s;
    for (const auto& a : args) s += "[" + a + "] ";
    return s;
}

// A temporary file removed at the end of the test.
struct TempFile {
    // Empty when the file could not be created or filled; tests must check this before passing the
    // path on.
    std::string path;
    explicit TempFile(const std::string& content) {
        // mkstemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char name[] = "/tmp/mojisift_cli_XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return;
        path = name;
        // A short write counts as a failure just as -1 does. Clearing the path tells both the test
        // and the destructor that there is no file; the descriptor is closed below in either case.
        if (write(fd, content.data(), content.size()) != ssize_t(content.size())) {
            unlink(name);
            path.clear();
        }
        close(fd);
    }
    // The object owns the file, so keep one object per file: a copy would hold the same path and
    // remove the file when it dies, even if the first is still in use.
    ~TempFile() {
        if (!path.empty()) unlink(path.c_str());
    }
};

}  // namespace

TEST(cli_options_test, usage_text_is_exact) {
    // The size is in bytes, so each é in the examples counts as two. It guards the literal above
    // against accidental edits, and a mismatch stops the test because the comparisons below would
    // mean nothing.
    ASSERT_EQ(expected_usage.size(), 1422u);
    // Only the first element names its type; the loop's list type is deduced from it and the other
    // braces convert to it. "--he" is accepted because it is an unambiguous prefix of --help. In
    // the last two cases -h ends the run before the bad option or mode is looked at.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"--help"}, {"--he"}, {"-h", "-z"}, {"-h", "-m", "nonsense"}}) {
        SCOPED_TRACE(join(args));
        ToolResult r = run_tool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected_usage);
    }
}

TEST(cli_options_test, version_line) {
    // "--vers" is the shortest prefix that tells --version from --verbose. The bad words "Decode"
    // and "JSON" stand after -V and so are never judged, and of -V and -h the first one wins.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-V"}, {"--version"}, {"--vers"}, {"-V", "-m", "Decode"},
          {"-j", "3", "-V", "-F", "JSON"}, {"-V", "-h"}}) {
        SCOPED_TRACE(join(args));
        ToolResult r = run_tool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, version_line);
    }
}

// Options take effect in command-line order; the first one that ends the process wins.
TEST(cli_options_test, bad_mode_and_format_words) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // Words must match whole and in lower case, so "Decode", "decoder", "both,all" and the empty
    // word all fail. The later cases fix the order: "bad" is reported before -V can act, and "x"
    // before "y" is reached. In the last case the options are still parsed although an input word
    // precedes them.
    const Case cases[] = {
        {{"-m", "Decode"}, "Unknown mode: Decode\n"},
        {{"-m", "decoder"}, "Unknown mode: decoder\n"},
        {{"--mode="}, "Unknown mode: \n"},
        {{"--mode", "both,all"}, "Unknown mode: both,all\n"},
        {{"-F", "JSON"}, "Unknown format: JSON\n"},
        {{"--format=csv"}, "Unknown format: csv\n"},
        {{"-Fline"}, "Unknown format: line\n"},
        {{"-m", "bad", "-V"}, "Unknown mode: bad\n"},
        {{"-F", "tsv", "-m", "all", "-m", "x", "-F", "y"}, "Unknown mode: x\n"},
        {{"word", "-F", "Tsv", "-h"}, "Unknown format: Tsv\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // The exact comparison also shows that neither the usage text nor the start-up line
        // accompanies this error.
        EXPECT_EQ(r.err, c.err);
    }
}

TEST(cli_options_test, good_mode_and_format_words_run) {
    // tsv is not in this list because it prints its header even without inputs, while lines and
    // json print nothing.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-m", "decode"}, {"-m", "encode"}, {"--mode", "both"}, {"--mode=transcode"},
          {"-mall"}, {"-F", "lines"}, {"--format", "json"}, {"-m", "all", "-m", "decode"}}) {
        SCOPED_TRACE(join(args));
        ToolResult r = run_tool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, startup_line(106, default_threads()));
    }
}

// The parser's own diagnostic comes first (its wording belongs to the C library), then the usage.
TEST(cli_options_test, bad_options_print_diagnostic_then_usage) {
    struct Case {
        std::vector<std::string> args;
        std::string diagnostic_part;
    };
    // Only the telling part of each message is listed. "--no" could be --no-unique or --no-errors,
    // and "--ver" could be --verbose or --version. In the last three cases the bad option ends the
    // run before -V, -l or the bad mode takes effect.
    const Case cases[] = {
        {{"-z"}, "invalid option -- 'z'"},
        {{"--bogus"}, "'--bogus'"},
        {{"-f"}, "requires an argument -- 'f'"},
        {{"-m", "all", "-e"}, "requires an argument -- 'e'"},
        {{"--file"}, "'--file' requires an argument"},
        {{"--depth"}, "'--depth' requires an argument"},
        {{"--raw=1"}, "'--raw' doesn't allow an argument"},
        {{"--no"}, "'--no' is ambiguous"},
        {{"--ver"}, "'--ver' is ambiguous"},
        {{"-z", "-V"}, "invalid option -- 'z'"},
        {{"-z", "-l"}, "invalid option -- 'z'"},
        {{"-e", "ascii", "-Q", "-m", "bad"}, "invalid option -- 'Q'"},
    };
    // getopt_long starts its messages with the program's name as it was invoked, which here is the
    // tool's path.
    const std::string program = std::string(tool_path()) + ": ";
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // This must stop the test: with a shorter message the subtraction below would wrap around,
        // and with an equal length `diagnostic` would be empty and back() undefined.
        ASSERT_GT(r.err.size(), expected_usage.size());
        // The usage text has a known length, so it is cut off the end and whatever precedes it is
        // the parser's message.
        std::string diagnostic = r.err.substr(0, r.err.size() - expected_usage.size());
        EXPECT_EQ(r.err.substr(diagnostic.size()), expected_usage);
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test.
        EXPECT_EQ(diagnostic.rfind(program, 0), 0u) << diagnostic;
        EXPECT_NE(diagnostic.find(c.diagnostic_part), std::string::npos) << diagnostic;
        EXPECT_EQ(diagnostic.back(), '\n');
    }
}

// Each name that matches no encoding gets one line before the start-up line; the run goes on.
TEST(cli_options_test, encoding_selection_counts) {
    struct Case {
        std::vector<std::string> args;
        int enabled;
        std::string unknown;  // the exact lines before the start-up line
    };
    // Aliases count as one encoding, so ascii, US-ASCII and 646 together enable 1. An unknown -e
    // name still restricts the selection, leaving 0 rather than 106, while an unknown -x name
    // removes nothing. Unknown -e names are reported before unknown -x names whatever their order
    // on the command line, hence bad2, bad1, bad3. Each piece between commas is a name, even an
    // empty one: "ascii," enables 1 and reports "".
    const Case cases[] = {
        {{}, 106, ""},
        {{"-e", "utf-8,windows-1252"}, 2, ""},  // a comma separates names
        {{"-e", "utf-8", "-e", "windows-1252"}, 2, ""},
        {{"-e", "utf-8,windows-1252", "-e", "ascii"}, 3, ""},
        {{"-e", "UTF8"}, 1, ""},
        {{"-e", "latin1", "-x", "ISO-8859-1"}, 0, ""},  // exclusion wins, by another name
        {{"-x", "ascii"}, 105, ""},
        {{"-x", "ascii", "--exclude=UTF-8"}, 104, ""},
        {{"-x", "ascii,UTF-8"}, 104, ""},
        {{"-x", "ascii", "-x", "US-ASCII"}, 105, ""},
        {{"-e", "ascii", "-e", "US-ASCII", "-e", "646"}, 1, ""},
        {{"-e", "ascii,US-ASCII,646"}, 1, ""},
        {{"-e", "ascii", "-x", "utf-8"}, 1, ""},
        {{"-e", "nosuch"}, 0, "Unknown encoding: nosuch\n"},
        {{"-x", "nosuch"}, 106, "Unknown encoding: nosuch\n"},
        {{"-e", "utf-8,nosuch,windows-1252"}, 2, "Unknown encoding: nosuch\n"},
        {{"-x", "bad1", "-e", "ascii,bad2", "-x", "Big5,bad3"}, 1,
         "Unknown encoding: bad2\nUnknown encoding: bad1\nUnknown encoding: bad3\n"},
        {{"-e", "asc"}, 0, "Unknown encoding: asc\n"},     // no prefix match
        {{"-e", " ascii"}, 0, "Unknown encoding:  ascii\n"},  // no trimming
        {{"-e", "ascii "}, 0, "Unknown encoding: ascii \n"},
        {{"-e", "utf-8, ascii"}, 1, "Unknown encoding:  ascii\n"},
        {{"-e", ""}, 0, "Unknown encoding: \n"},
        {{"-e", "ascii,"}, 1, "Unknown encoding: \n"},
        {{"-eascii", "--encoding=utf-8", "--enc", "Big5"}, 3, ""},
        {{"-e", "l1"}, 1, ""},
        {{"-e", "jis"}, 1, ""},
        {{"-e", "cp936"}, 1, ""},
        {{"-e", "CP936"}, 1, ""},
        {{"-e", "EUC-CN"}, 1, ""},
        {{"-e", "windows-874"}, 1, ""},
        {{"-e", "SHIFT_JIS", "-e", "iso-8859-1", "-e", "Windows-1252"}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        // Stops the test on a mismatch, because the substr below assumes this prefix and would
        // throw if the text were shorter. An empty prefix matches trivially.
        ASSERT_EQ(r.err.rfind(c.unknown, 0), 0u) << r.err;
        // Starting at -1 keeps a failed parse from looking like a genuine count of 0. The thread
        // count is checked for its form only.
        int enabled = -1, threads = -1;
        EXPECT_TRUE(parse_startup(r.err.substr(c.unknown.size()), &enabled, &threads)) << r.err;
        EXPECT_EQ(enabled, c.enabled);
    }
}

// The usage text's first example decodes with the two encodings its comma-separated list names.
TEST(cli_options_test, usage_example_with_a_comma_list) {
    // Read byte by byte as Windows-1252, C3 83 C2 A9 becomes Ã, ƒ, Â and ©. In UTF-8 these are C3
    // 83, C6 92, C3 82 and C2 A9, which is the hex expected after 636166 at the end of the test.
    const std::string garbled = "caf\xC3\x83\xC2\xA9\n";
    ToolResult listed = run_tool({"-m", "decode", "-e", "utf-8,windows-1252"}, garbled);
    ToolResult repeated = run_tool({"-m", "decode", "-e", "utf-8", "-e", "windows-1252"}, garbled);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, startup_line(2, default_threads()));
    EXPECT_NE(listed.out, "");
    // If the list were taken as one name, it would match no encoding and the two runs would
    // differ.
    EXPECT_EQ(listed.out, repeated.out);
    // Windows-1252 reads every byte as one character.
    EXPECT_NE(listed.out.find("$HEX[636166c383c692c382c2a9]\n"), std::string::npos) << listed.out;
}

TEST(cli_options_test, jobs_are_clamped) {
    struct Case {
        std::vector<std::string> args;
        int threads;
    };
    // Numbers are read as strtol reads them: leading space and sign are accepted, the rest after
    // the digits is dropped, and no digits at all means 0. The result is then held between 1 and
    // 256. The large values reveal a cut to 32 bits: 4294967297 would become 1 and 4294967298
    // would become 2, where 256 is expected. The final case shows that depth options leave the
    // thread count alone.
    const Case cases[] = {
        {{}, default_threads()},
        {{"-j", "0"}, 1},
        {{"-j", "-4"}, 1},
        {{"-j", "abc"}, 1},
        {{"-j", ""}, 1},
        {{"-j", "1000"}, 256},
        {{"-j", "256"}, 256},
        {{"-j", "257"}, 256},
        {{"-j4"}, 4},
        {{"--jobs=3"}, 3},
        {{"--jo", "2"}, 2},
        {{"-j", " +7"}, 7},
        {{"-j", "12abc"}, 12},
        {{"-j", "5", "-j", "9"}, 9},
        // Too large for 32 bits (or 64): the top of the range.
        {{"-j", "4294967297"}, 256},
        {{"-j", "4294967298"}, 256},
        {{"-j", "2147483648"}, 256},
        {{"-j", "99999999999999999999"}, 256},
        {{"-j", "-99999999999999999999"}, 1},
        {{"-d", "0", "--depth", "50", "-j", "6"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        ToolResult r = run_tool(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, startup_line(106, c.threads));
    }
}

TEST(cli_options_test, unopenable_file) {
    const std::string missing = "/nonexistent-dir/inputs.txt";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-f", missing}, {"--file=" + missing, "word"}, {"word", "-f", missing, "-e", "ascii"}}) {
        SCOPED_TRACE(join(args));
        // Text is supplied on standard input so that a fallback to it, instead of an error, could
        // show up as output.
        ToolResult r = run_tool(args, "stdin is not read\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        int enabled = -1, threads = -1;
        // The start-up line comes before the file is opened, so it precedes the error. Without any
        // newline, npos + 1 wraps to 0, `line` is empty and the parse below fails cleanly.
        std::string line = r.err.substr(0, r.err.find('\n') + 1);
        // The line is parsed rather than compared with a fixed one because the last case enables a
        // single encoding and the others all 106.
        EXPECT_TRUE(parse_startup(line, &enabled, &threads)) << r.err;
        EXPECT_EQ(r.err.substr(line.size()), "Can't open: " + missing + "\n");
    }
}

// With -f, positional words are ignored: an empty file gives no results at all, only the header.
TEST(cli_options_test, file_wins_over_positional_inputs) {
    TempFile empty("");
    // Without this check a failed creation would run the tool with an empty file name and test
    // something else.
    ASSERT_FALSE(empty.path.empty());
    const std::string header = "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-F", "tsv", "-f", empty.path, "caf\xC3\x83\xC2\xA9", "abc"},
          {"abc", "-F", "tsv", "--file", empty.path}}) {
        SCOPED_TRACE(join(args));
        ToolResult r = run_tool(args, "not read either\n");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, startup_line(106, default_threads()));
        // All encodings are enabled here, so a word or a line of standard input that was processed
        // would add rows below the header.
        EXPECT_EQ(r.out, header);
    }
}

TEST(cli_options_test, tsv_header_once_per_run) {
    const std::string plain = "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n";
    // With -s a score column is inserted after input_hex, which moves every later column one place
    // to the right.
    const std::string scored =
        "input\tinput_hex\tscore\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n";
    TempFile empty("");
    ASSERT_FALSE(empty.path.empty());
    // The 5000 newlines on standard input are 5000 empty inputs; the JSON format writes one line
    // for each.
    std::string empty_inputs;
    for (int i = 0; i < 5000; i++)
        empty_inputs += "{\"input\":\"\",\"input_hex\":\"\",\"results\":[]}\n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    // "nosuch" enables no encoding, so the 5000 inputs yield no rows and a header repeated between
    // them would stand out. With two -F options the last one decides, so the JSON case has no
    // header. The final case has encodings but no inputs, and the header must still appear.
    const Case cases[] = {
        {{"-F", "tsv", "-e", "nosuch"}, plain},
        {{"-F", "tsv", "-s", "-e", "nosuch"}, scored},
        {{"--suggest", "--format=tsv", "-f", "-", "-e", "nosuch"}, scored},
        {{"-F", "tsv", "-F", "json", "-e", "nosuch"}, empty_inputs},
        {{"-F", "tsv", "-f", empty.path}, plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(join(c.args));
        // Every case gets the same standard input; the one reading the empty file has to ignore
        // it.
        ToolResult r = run_tool(c.args, std::string(5000, '\n'));
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out);
    }
}

// A depth too large for 32 bits is the top of its range, so chains are searched as with -d 2.
TEST(cli_options_test, depth_beyond_32_bits_keeps_chains) {
    const std::vector<std::string> base = {"-v", "-m", "transcode", "-e", "iso-8859-1,iso-8859-15,utf-8"};
    // Appends the depth and then the input, which is é in UTF-8, so the runs differ in nothing but
    // the depth.
    auto run_with_depth = [&](const std::string& depth) {
        std::vector<std::string> args = base;
        args.insert(args.end(), {"-d", depth, "\xC3\xA9"});
        return run_tool(args);
    };
    ToolResult two = run_with_depth("2");
    // This has to hold before the comparisons below mean anything: if depth 2 found no chains, a
    // depth wrongly cut short could give the same output.
    ASSERT_NE(two.out.find("transcode2 "), std::string::npos) << two.out;
    // At depth 1 the mark is absent, so it does tell chains from single steps.
    EXPECT_EQ(run_with_depth("1").out.find("transcode2 "), std::string::npos);
    // Cut to 32 bits, the first value would be 1 and the second 0, and both would lose the chains.
    // The third does not fit in 64 bits either.
    for (const std::string depth : {"4294967297", "4294967296", "99999999999999999999"}) {
        SCOPED_TRACE(depth);
        ToolResult r = run_with_depth(depth);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, two.out);
    }
}

// Help and version that cannot be written end with status 1, as every failed write does.
TEST(cli_options_test, help_and_version_report_a_failed_write) {
    for (const std::string option : {"-h", "--help", "-V", "--version"}) {
        SCOPED_TRACE(option);
        // /dev/full opens normally but refuses every write, and it takes standard error because
        // help and version go there. The shell's echo then puts the tool's exit status on the pipe
        // as text.
        const std::string command = "'" + std::string(tool_path()) + "' " + option + " 2>/dev/full; echo \"status $?\"";
        FILE* shell = popen(command.c_str(), "r");
        ASSERT_NE(shell, nullptr);
        std::string out;
        char buf[256];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, shell)) > 0) out.append(buf, n);
        // The result is not used: it is the status of the echo, not of the tool.
        pclose(shell);
        EXPECT_EQ(out, "status 1\n");  // nothing on standard output either
    }
}

// "--" ends the options, so what follows is an input even when it looks like an option.
TEST(cli_options_test, double_dash_ends_options) {
    // As options, "-z" would give a diagnostic with status 1 and "--help" the usage text. As
    // inputs they produce nothing, because "nosuch" leaves no encoding to try.
    ToolResult r = run_tool({"-e", "nosuch", "--", "-z", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unknown encoding: nosuch\n" + startup_line(0, default_threads()));
}
