// Tests of the $HEX[...] input notation.
#include <gtest/gtest.h>

#include <string>

#include "args_input.h"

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
