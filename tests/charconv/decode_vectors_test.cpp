// Differential test of the Unicode decoders on valid input against Python's codecs, through the
// vectors that tools/gen_decode_vectors.py writes into tests/vectors/decode_unicode.tsv.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "decode_test_util.h"
#include "registry.h"

using namespace decode_test;

namespace {

const charconv_encoding* find_encoding(const std::string& name) {
    for (const EncodingEntry* e = encodings; e->descriptor.name; ++e)
        if (name == e->descriptor.name) return &e->descriptor;
    return nullptr;
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

}  // namespace

// Expected differences from Python, and why:
// - UTF-7 lone surrogates. Python's decoder keeps a high surrogate that its run does not complete
//   and a low surrogate without a high one as code points of its string. They have no UTF-8 form,
//   so our decoder drops them (a lone low one also sets the error flag); the expected text is
//   compared with every surrogate code point removed.
// - UTF-7 error flag. Python accepts a base64 run ended by any byte that is not a base64 digit;
//   our decoder accepts it too, with the same text, but flags a run not ended by "-" (and a lone
//   low surrogate) as irregular. The flag is therefore not compared for UTF-7.
// - No byte order mark in "UTF-16" and "UTF-32": ours read big-endian, Python the machine's order;
//   the generator takes the reference of such input from the big-endian codec.
TEST(decode_vectors_test, unicode_decoders_agree_with_python_codecs) {
    const std::string path = std::string(MOJISIFT_SOURCE_DIR) + "/tests/vectors/decode_unicode.tsv";
    std::ifstream file(path);
    ASSERT_TRUE(file.good()) << "cannot read " << path;
    int rows = 0, surrogates_dropped = 0;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f = split_tabs(line);
        ASSERT_EQ(f.size(), 3u) << line;
        const charconv_encoding* enc = find_encoding(f[0]);
        ASSERT_NE(enc, nullptr) << "no encoding named " << f[0];
        const std::string in = h(f[1].c_str());
        std::string want;
        std::istringstream cps(f[2]);
        for (std::string cp_hex; cps >> cp_hex;) {
            uint32_t cp = static_cast<uint32_t>(std::stoul(cp_hex, nullptr, 16));
            if (enc->kind == CHARCONV_UTF7 && cp >= 0xD800 && cp <= 0xDFFF) {
                ++surrogates_dropped;
                continue;
            }
            uint8_t buf[4];
            want.append(reinterpret_cast<char*>(buf), static_cast<size_t>(charconv_utf8_encode(cp, buf)));
        }
        decode_result got = decode_into(enc, in, roomy(in), 0);
        ASSERT_TRUE(got.text.has_value()) << f[0] << " " << f[1] << ": strict failed on valid input";
        EXPECT_EQ(to_hex(*got.text), to_hex(want)) << f[0] << " " << f[1];
        if (enc->kind != CHARCONV_UTF7) {
            EXPECT_EQ(got.flag, 0) << f[0] << " " << f[1];
        }
        ++rows;
    }
    EXPECT_GT(rows, 2000) << "the vector file looks truncated";
    EXPECT_GT(surrogates_dropped, 0) << "the vectors should exercise the lone-surrogate difference";
}

// The committed vectors are what the generator writes today. Needs python3.
TEST(decode_vectors_test, vectors_are_current) {
    if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    const std::string command = std::string("python3 ") + MOJISIFT_SOURCE_DIR + "/tools/gen_decode_vectors.py --check";
    EXPECT_EQ(std::system(command.c_str()), 0);
}
