// Pass signatures against the reference conversions: single-byte sets given equal signatures for
// an input decode (or encode) it to the same results under every strategy.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "charconv_reference.h"
#include "pass_signature.h"
#include "registry.h"

namespace {

void init_all_maps() {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        charconv_init_reverse_maps(&e->descriptor, 1);
}

// Every strategy's result (or "-" for none) with its error flag, from the reference.
std::vector<std::string> reference_results(int decode, const charconv_encoding* e, const std::string& in) {
    std::vector<std::string> all;
    std::vector<uint8_t> out(in.size() * 16 + 64);
    const auto* p = reinterpret_cast<const uint8_t*>(in.data());
    for (int32_t j = 0; j < (decode ? 18 : 28); ++j) {
        int32_t errors = 0;
        const int32_t n = decode ? charconv_ref::charconv_decode(e, p, int32_t(in.size()), out.data(), int32_t(out.size()), j, &errors)
                                 : charconv_ref::charconv_encode(e, p, int32_t(in.size()), out.data(), int32_t(out.size()), j, &errors);
        all.push_back(n < 0 ? std::string("-") : std::to_string(errors) + ":" + std::string(reinterpret_cast<char*>(out.data()), size_t(n)));
    }
    return all;
}

// Groups the single-byte sets by signature and checks each group against its first member.
// Returns the number of sets that share a signature with an earlier one.
int check_groups(int decode, const std::string& in) {
    InputAlphabet alphabet;
    alphabet.start(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()));
    std::map<uint64_t, int32_t> first;  // signature -> registry index
    int shared = 0;
    for (int32_t e = 0; encodings[e].descriptor.name != nullptr; ++e) {
        const uint64_t sig = decode ? alphabet.decode_signature(e) : alphabet.encode_signature(e);
        if (encodings[e].descriptor.kind != CHARCONV_SINGLE_BYTE) {
            EXPECT_EQ(sig, 0u) << encodings[e].descriptor.name;
        }
        if (sig == 0) continue;
        auto [it, added] = first.emplace(sig, e);
        if (added) continue;
        ++shared;
        const charconv_encoding* a = &encodings[it->second].descriptor;
        const charconv_encoding* b = &encodings[e].descriptor;
        EXPECT_EQ(reference_results(decode, a, in), reference_results(decode, b, in))
            << (decode ? "decode " : "encode ") << a->name << " and " << b->name << " share a signature";
    }
    return shared;
}

std::string utf8(uint32_t c) {
    uint8_t buf[4];
    return std::string(reinterpret_cast<char*>(buf), size_t(charconv_ref::charconv_utf8_encode(c, buf)));
}

}  // namespace

TEST(pass_signature_test, sets_with_equal_decode_signatures_decode_alike) {
    init_all_maps();
    std::mt19937 rng(5);
    int shared = 0;
    for (int round = 0; round < 60; ++round) {
        std::string in;
        // Plain text, text with a few high bytes, control bytes, and random bytes.
        const int kind = round % 4;
        const int len = 1 + int(rng() % 40);
        for (int i = 0; i < len; ++i) {
            uint32_t b = kind == 0 ? 0x20 + rng() % 0x5F : kind == 1 ? (rng() % 5 ? 0x61 + rng() % 26 : 0x80 + rng() % 0x80)
                       : kind == 2 ? rng() % 0x20 : rng() % 256;
            in += char(b);
        }
        shared += check_groups(1, in);
    }
    EXPECT_GT(shared, 0) << "no two sets were ever found alike";
}

TEST(pass_signature_test, sets_with_equal_encode_signatures_encode_alike) {
    init_all_maps();
    std::mt19937 rng(6);
    // Characters from scripts the sets hold in different places, some in none, and ASCII controls.
    const uint32_t pool[] = {0x41, 0x7A, 0x20, 0x0A, 0x1B, 0x7F, 0xE9, 0xFC, 0xA0, 0xD7, 0x152, 0x160, 0x17D,
                             0x401, 0x416, 0x44F, 0x3A9, 0x3B1, 0x5D0, 0x627, 0xE01, 0x20AC, 0x2014,
                             0x2500, 0x2592, 0x4E00, 0x1F600, 0xFFFD};
    int shared = 0;
    for (int round = 0; round < 60; ++round) {
        std::string in;
        const int len = 1 + int(rng() % 12);
        for (int i = 0; i < len; ++i) in += utf8(pool[rng() % (sizeof pool / sizeof pool[0])]);
        shared += check_groups(0, in);
    }
    EXPECT_GT(shared, 0) << "no two sets were ever found alike";
}

// An input with more distinct characters than a signature takes has none: its passes all run.
TEST(pass_signature_test, too_many_distinct_characters_give_no_signature) {
    init_all_maps();
    std::string in;
    for (uint32_t c = 0x4E00; c < 0x4E00 + InputAlphabet::MAX_CHARACTERS + 1; ++c) in += utf8(c);
    InputAlphabet alphabet;
    alphabet.start(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()));
    for (int32_t e = 0; encodings[e].descriptor.name != nullptr; ++e) EXPECT_EQ(alphabet.encode_signature(e), 0u);
}
