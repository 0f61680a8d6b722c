// The NFC normaliser against Python's unicodedata (tests/vectors/nfc_vectors.tsv, written by
// tools/gen_text_fix_tables.py), and the generator's tables current when Python is present.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "charconv.h"
#include "text_fixes.h"

namespace {

// Turns space-separated hexadecimal code points into UTF-8: "0065 0301" becomes the bytes 65 CC
// 81. A word that does not start as a hexadecimal number makes std::stoul throw.
std::string utf8_of(const std::string& hex_list) {
    std::string out;
    std::istringstream in(hex_list);
    std::string word;
    while (in >> word) {
        uint8_t buf[4];
        int32_t n = charconv_utf8_encode(uint32_t(std::stoul(word, nullptr, 16)), buf);
        out.append(reinterpret_cast<const char*>(buf), size_t(n));
    }
    return out;
}

std::string nfc(const std::string& in) {
    // The result can differ in length from the input, so the buffer is sized by text_fix_room and
    // only the n bytes reported by the pass are kept.
    std::vector<uint8_t> out(size_t(text_fix_room(int32_t(in.size()))));
    int32_t n = fix_nfc(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), out.data());
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(n));
}

}  // namespace

TEST(nfc_test, agrees_with_python_unicodedata) {
    std::ifstream vectors(MOJISIFT_SOURCE_DIR "/tests/vectors/nfc_vectors.tsv");
    ASSERT_TRUE(vectors.good());
    std::string line;
    int cases = 0, failures = 0;
    while (std::getline(vectors, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t tab = line.find('\t');
        std::string in = utf8_of(line.substr(0, tab)), want = utf8_of(line.substr(tab + 1));
        cases++;
        // Alone and between other text, so that stretches start and end mid-line.
        for (const std::string& pad : {std::string(), std::string("ab ")}) {
            // The " z" follows in both rounds, so only the prefix differs. A space composes with
            // no mark, so the padding cannot change the expected form.
            std::string got = nfc(pad + in + " z");
            // The counter rises only on a mismatch, since && tests that first. Ten mismatches are
            // printed and the rest just counted.
            if (got != pad + want + " z" && ++failures <= 10)
                ADD_FAILURE() << "input " << line.substr(0, tab) << ": got " << testing::PrintToString(got);
        }
    }
    // Guards against a vector file that opens but is cut short, which would otherwise pass with
    // few comparisons.
    EXPECT_GT(cases, 9000);
    EXPECT_EQ(failures, 0);
}

TEST(nfc_test, generated_tables_are_current) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    EXPECT_EQ(std::system("python3 " MOJISIFT_SOURCE_DIR "/tools/gen_text_fix_tables.py --check"), 0);
}
