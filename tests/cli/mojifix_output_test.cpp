// End-to-end tests of where mojifix writes: -o FILE and --in-place, with the original kept
// intact when anything fails.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "run_tool.h"
#include "temp_dir.h"

namespace {

// The é of "café" is C3 A9 in UTF-8. Reading those two bytes as Windows-1252 gives Ã and ©, which
// are C3 83 and C2 A9 when saved as UTF-8 again. A repair has to undo exactly that round to arrive
// at FIXED.
const std::string GARBLED = "caf\xC3\x83\xC2\xA9\n";
const std::string FIXED = "café\n";

ToolResult fix(const std::vector<std::string>& args, const std::string& input = "") {
    return run_program(MOJIFIX_BINARY, args, input);
}

// Gives the permission, set-id and sticky bits, or 0 when stat fails, so a file that has vanished
// cannot pass for one with mode 0640.
mode_t mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(mojifix_output_test, in_place_rewrites_each_file_and_keeps_its_mode) {
    TempDir dir;
    std::string a = dir.write("a.txt", GARBLED + "plain\r\n");
    std::string b = dir.write("b.txt", "clean\n");
    // 0640 is neither the 0600 of a mkstemp file nor the usual 0644 of a new one, so a replacement
    // that did not take over the mode would show.
    chmod(a.c_str(), 0640);
    ToolResult r = fix({"-i", a, b});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("a.txt"), FIXED + "plain\r\n");
    EXPECT_EQ(dir.read("b.txt"), "clean\n");
    EXPECT_EQ(mode_of(a), mode_t(0640));
    EXPECT_EQ(dir.listing(), "a.txt b.txt ");  // no temporary file left
}

TEST(mojifix_output_test, in_place_with_a_suffix_keeps_a_backup) {
    TempDir dir;
    std::string a = dir.write("a.txt", GARBLED);
    for (const std::string option : {"--in-place=.orig", "-i.orig"}) {
        // The first round has repaired a.txt, so it is garbled again here. Its backup from that
        // round still exists, so the second spelling must also work with the backup name taken.
        dir.write("a.txt", GARBLED);
        ToolResult r = fix({option, a});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.read("a.txt"), FIXED);
        EXPECT_EQ(dir.read("a.txt.orig"), GARBLED);
    }
}

TEST(mojifix_output_test, in_place_follows_a_symbolic_link) {
    TempDir dir;
    dir.write("target.txt", GARBLED);
    // The link's target is relative, so it resolves from the link's own directory and not from
    // where the test runs.
    std::system(("ln -s target.txt '" + dir.at("link.txt") + "'").c_str());
    EXPECT_EQ(fix({"-i", dir.at("link.txt")}).status, 0);
    EXPECT_EQ(dir.read("target.txt"), FIXED);
    struct stat st;
    // lstat describes the link itself; stat would follow it and S_ISLNK could not hold.
    ASSERT_EQ(lstat(dir.at("link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(mojifix_output_test, in_place_failing_half_way_leaves_the_original) {
    TempDir dir;
    std::string big;
    // GARBLED is 8 bytes and FIXED is 6, so the input is 160000 bytes and its repair 120000, far
    // above the limit of 8 blocks of 1024 bytes.
    for (int i = 0; i < 20000; i++) big += GARBLED;
    std::string path = dir.write("big.txt", big);
    // A file size limit of a few KiB makes the write of the temporary file fail part-way.
    const std::string cmd = "trap '' XFSZ; ulimit -f 8; exec '" + std::string(MOJIFIX_BINARY) +
                            "' -j 2 -i '" + path + "' 2>'" + dir.at("err") + "'";
    // Ignoring XFSZ survives the exec and turns the fatal signal into an ordinary write error that
    // the program can report and clean up after. Bash is named because other shells may count
    // ulimit -f in 512-byte blocks.
    int status = std::system(("bash -c \"" + cmd + "\"").c_str());
    EXPECT_NE(status, 0);
    EXPECT_EQ(dir.read("big.txt"), big);
    EXPECT_EQ(dir.read("err").rfind("Write error: File too large", 0), 0u) << dir.read("err");
    EXPECT_EQ(dir.listing(), "big.txt err ");  // the temporary file was removed
}

TEST(mojifix_output_test, in_place_skips_what_it_cannot_read) {
    TempDir dir;
    std::string a = dir.write("a.txt", GARBLED);
    ToolResult r = fix({"-i", dir.at("none.txt"), a});
    // The unreadable file comes first, yet a.txt behind it is still repaired; only the exit status
    // remembers the failure.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "mojifix: " + dir.at("none.txt") + ": No such file or directory\n");
    EXPECT_EQ(dir.read("a.txt"), FIXED);
    EXPECT_EQ(dir.listing(), "a.txt ");
}

TEST(mojifix_output_test, output_file_replaces_its_input_safely) {
    TempDir dir;
    std::string a = dir.write("a.txt", GARBLED);
    // -o naming the input itself: the input is read whole before it is replaced.
    ToolResult r = fix({"-o", a, a});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("a.txt"), FIXED);
    ToolResult fresh = fix({"-o", dir.at("new.txt"), "-t", "caf\xC3\x83\xC2\xA9"});
    EXPECT_EQ(fresh.out, "");
    EXPECT_EQ(dir.read("new.txt"), FIXED);
    // A device is written directly.
    EXPECT_EQ(fix({"-o", "/dev/null", a}).status, 0);
    EXPECT_EQ(dir.listing(), "a.txt new.txt ");
}
