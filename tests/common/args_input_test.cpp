// Tests of the argument path: the $HEX[...] input notation and the cut of over-long arguments.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "args_input.h"
#include "options.h"
#include "registry.h"
#include "search.h"
#include "settings_guard.h"

TEST(hex_input_test, decodes_pairs_up_to_the_first_non_digit) {
    struct { std::string in, out; } cases[] = {
        {"$HEX[414243]", "ABC"},
        {"$HEX[4142]zz", "AB"},
        {"$HEX[41g2]", "A"},
        {"$HEX[414]", "A"},            // a lone last digit is dropped
        {"$HEX[41", "A"},              // the closing bracket is not needed
        {"$HEX[]", ""},
        {"$HEX[x", ""},
        {"$HEX[00ff7F]", std::string("\x00\xff\x7f", 3)},
        {"$HEX[c3A9]", "\xc3\xa9"},
        {"$HEX[", "$HEX["},            // the prefix alone is taken literally
        {"$hex[41]", "$hex[41]"},
        {" $HEX[41]", " $HEX[41]"},
        {"HEX[41]", "HEX[41]"},
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string buf = c.in;
        int32_t n = hex_input_decode(reinterpret_cast<uint8_t*>(buf.data()), int32_t(buf.size()));
        ASSERT_GE(n, 0) << c.in;
        EXPECT_EQ(buf.substr(0, size_t(n)), c.out) << c.in;
    }
}

// Runs the argument path on one argument, ASCII decoding only, TSV rows into the file at path.
static int run_one_argument(const std::string& path, std::string arg) {
    Num_encodings = 0;
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++, Num_encodings++)
        encodings[i].enabled = (i == 0);  // ASCII only
    OpMode = OP_DECODE;
    OutFormat = FORMAT_TSV;
    std::fflush(stdout);  // the test runner's own pending output is not ours
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, 1);
    close(fd);
    char* argv[] = {arg.data(), nullptr};
    const IoSettings io = {DoHex, 1, tsv_header(0), process_line};
    return run_argument_inputs(1, argv, &io);
}

// The kernel refuses arguments this long, so the cut is shown in-process: the byte past the
// limit would give ASCII records with errors, the cut input none at all; the run ends with a
// line on standard error that says how many arguments were cut.
TEST(args_input_test, long_argument_is_cut_to_the_input_limit) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SettingsGuard guard;
    std::string path = ::testing::TempDir() + "/mojisift_long_argument.out";
    std::string arg = std::string(MAX_INPUT_LEN, 'a') + "\xff";
    EXPECT_EXIT(_exit(run_one_argument(path, arg)), ::testing::ExitedWithCode(0),
                "^Cut 1 over-long arguments to 262144 bytes\n$");
    std::stringstream written;
    written << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_EQ(written.str(),
              "input\tinput_hex\toperation\tencoding\ttarget\tstrategy\toutput\toutput_hex\n");
    // One byte shorter, the odd byte is inside the limit and gives records.
    arg.erase(0, 1);
    EXPECT_EXIT(_exit(run_one_argument(path, arg)), ::testing::ExitedWithCode(0), "^$");
    std::stringstream again;
    again << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_NE(again.str().find("\tdecode\tASCII\t\treplacement_fffd\t"), std::string::npos);
    std::remove(path.c_str());
}
