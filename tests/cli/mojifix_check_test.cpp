// End-to-end tests of --check and --diff: exit statuses, line numbers, the patch applying, and
// colour only on a terminal.
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

const std::string GARBLED = "caf\xC3\x83\xC2\xA9";
const std::string FIXED = "café";
const std::string ARROW = " \xE2\x86\x92 ";

ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}

// Runs mojifix with standard output on a pseudo-terminal and returns what it wrote there.
std::string on_terminal(const std::vector<std::string>& args, const char* no_color) {
    int master;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        if (no_color != nullptr) setenv("NO_COLOR", no_color, 1);
        else unsetenv("NO_COLOR");
        setenv("TERM", "xterm", 1);
        std::vector<char*> argv = {const_cast<char*>(MOJIFIX_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MOJIFIX_BINARY, argv.data());
        _exit(127);
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
    waitpid(pid, nullptr, 0);
    close(master);
    return out;
}

}  // namespace

TEST(mojifix_check_test, check_lists_changed_lines_and_sets_the_status) {
    TempDir dir;
    std::string clean = dir.write("clean.txt", "plain\nJ\xC3\xA4ger\n");
    std::string dirty = dir.write("dirty.txt", "plain\n" + GARBLED + " au lait\r\nok\n" + GARBLED);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"--check", clean}, 0, ""},
        {{"--check", clean, dirty}, 1,
         dirty + ":2: " + GARBLED + " au lait" + ARROW + FIXED + " au lait\n" + dirty + ":4: " + GARBLED +
             ARROW + FIXED + "\n"},
        {{"--check", "-t", GARBLED}, 1, "(text):1: " + GARBLED + ARROW + FIXED + "\n"},
        {{"--check", dir.at("none"), clean}, 2, ""},
    };
    for (const Case& c : cases) {
        ToolResult r = fix(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[1];
        EXPECT_EQ(r.out, c.out);
    }
    // Standard input is named as grep names it.
    EXPECT_EQ(fix({"--check"}, GARBLED + "\n").out, "(standard input):1: " + GARBLED + ARROW + FIXED + "\n");
    // The files are not touched.
    EXPECT_EQ(dir.read("dirty.txt"), "plain\n" + GARBLED + " au lait\r\nok\n" + GARBLED);
}

TEST(mojifix_check_test, diff_is_a_patch_that_applies) {
    TempDir dir;
    const std::string original = "plain\n" + GARBLED + " au lait\r\nok\n" + GARBLED;
    dir.write("notes.txt", original);
    // Relative names, as a patch carries them: run in the folder.
    std::string cmd = "cd '" + dir.at("") + "' && '" + MOJIFIX_BINARY + "' --diff notes.txt > d.patch";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 1);
    EXPECT_EQ(dir.read("d.patch"),
              "--- notes.txt\n+++ notes.txt\n@@ -2 +2 @@\n-" + GARBLED + " au lait\r\n+" + FIXED +
                  " au lait\r\n--- notes.txt\n+++ notes.txt\n@@ -4 +4 @@\n-" + GARBLED +
                  "\n\\ No newline at end of file\n+" + FIXED + "\n\\ No newline at end of file\n");
    if (std::system("command -v patch >/dev/null") == 0) {
        std::string apply = "cd '" + dir.at("") + "' && patch -s -p0 < d.patch";
        EXPECT_EQ(std::system(apply.c_str()), 0);
        EXPECT_EQ(dir.read("notes.txt"), "plain\n" + FIXED + " au lait\r\nok\n" + FIXED);
    }
    EXPECT_EQ(fix({"--diff", "-t", "clean"}).status, 0);
}

TEST(mojifix_check_test, colour_on_a_terminal_only) {
    const std::string red = "\033[1;31m", green = "\033[1;32m", reset = "\033[0m";
    // The changed characters only are highlighted: "Ã©" became "é".
    const std::string coloured = "(text):1: caf" + red + "\xC3\x83\xC2\xA9" + reset + ARROW + "caf" +
                                 green + "\xC3\xA9" + reset;
    std::string tty = on_terminal({"--check", "-t", GARBLED}, nullptr);
    EXPECT_NE(tty.find(coloured), std::string::npos) << testing::PrintToString(tty);
    // NO_COLOR and --color=never turn it off on a terminal; a pipe has none unless asked.
    EXPECT_EQ(on_terminal({"--check", "-t", GARBLED}, "1").find('\033'), std::string::npos);
    EXPECT_EQ(on_terminal({"--check", "--color=never", "-t", GARBLED}, nullptr).find('\033'),
              std::string::npos);
    EXPECT_EQ(fix({"--check", "-t", GARBLED}).out.find('\033'), std::string::npos);
    EXPECT_EQ(fix({"--check", "--color=always", "-t", GARBLED}).out, coloured + "\n");
    EXPECT_NE(fix({"--diff", "--color", "always", "-t", GARBLED}).out.find(green), std::string::npos);
}

TEST(mojifix_check_test, text_fixes_end_to_end) {
    struct Case {
        std::vector<std::string> args;
        std::string in, out;
    } cases[] = {
        // References are undone before the repair: what they spell may be mojibake.
        {{"--fix-entities"}, "caf&Atilde;&copy; &amp; cr&egrave;me\n", "café & crème\n"},
        {{}, "caf&eacute;\n", "caf&eacute;\n"},  // every fix is off unless asked
        {{"--fix-escapes"}, "\x1B[1mbold\x1B[0m\n", "bold\n"},
        {{"--fix-quotes", "--fix-ligatures"}, "\xE2\x80\x9C\xEF\xAC\x81ne\xE2\x80\x9D\n", "\"fine\"\n"},
        {{"--fix-width"}, "\xEF\xBC\xA1\xEF\xBC\xA2\n", "AB\n"},
        {{"--fix-nfc"}, "e\xCC\x81\n", "\xC3\xA9\n"},
        {{"--fix-controls"}, "a\x01" "b\tc\n", "ab\tc\n"},
        {{"--fix-line-breaks"}, "a\r\nb\rc\xE2\x80\xA8" "d\n", "a\nb\nc\nd\n"},
        {{"--fix-all"}, "\xEF\xAC\x81 caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me &quot;x&quot;\r\n",
         "fi café crème \"x\"\n"},
    };
    for (const Case& c : cases) {
        ToolResult r = fix(c.args, c.in);
        EXPECT_EQ(r.out, c.out) << testing::PrintToString(c.in);
        EXPECT_EQ(r.status, 0);
    }
    // A line whose only change is its line end is a change too.
    ToolResult d = fix({"--diff", "--fix-line-breaks"}, "a\r\nb\n");
    EXPECT_EQ(d.out, "--- (standard input)\n+++ (standard input)\n@@ -1 +1 @@\n-a\r\n+a\n");
    EXPECT_EQ(d.status, 1);
}
