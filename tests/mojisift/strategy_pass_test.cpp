// Strategy results rebuilt from one logged pass against the reference conversions: every
// encoding and strategy, random and adversarial input, roomy, exact-fit and one-byte-short output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include "registry.h"
#include "strategy_pass.h"
#include "strategy_pass_agreement.h"

namespace {

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t length(const std::string& s) { return static_cast<int32_t>(s.size()); }

void init_all_maps() {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        charconv_init_reverse_maps(&e->descriptor, 1);
}

// Inputs where errors crowd: random bytes, text with characters few sets hold, invalid UTF-8,
// errors at the very start and end, runs of errors, surrogates and stray units for UTF-16/32,
// UTF-7 runs broken by high bytes, and escape sequences cut short.
std::string adversarial(std::mt19937& rng, int round) {
    auto pick = [&](uint32_t n) { return rng() % n; };
    std::string s;
    switch (round % 8) {
        case 0:
            s.resize(pick(80));
            for (char& c : s) c = static_cast<char>(rng());
            break;
        case 1: {
            static const char* const pieces[] = {
                "caf\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe6\x97\xa5\xe6\x9c\xac",
                "\xd0\x96", "\xce\xa9", "a", " ", "+", "-", "\xc3", "\x80", "\xff", "\xed\xa0\x80",
                "\xef\xbf\xbd", "\xc2\xa0", "\xe2\x80\x9c", "\xea\xb0\x80", "\x1b$B", "\x1b(B"};
            for (uint32_t i = pick(24); i > 0; --i) s += pieces[pick(20)];
            break;
        }
        case 2: s = std::string(1 + pick(6), '\xff') + "ab" + std::string(1 + pick(6), '\x81'); break;
        case 3: {
            // UTF-16 and UTF-32 units (embedded NULs, so the lengths are spelled out); a
            // four-byte unit is sometimes cut to its first two bytes.
            static const std::string_view units[] = {
                {"\xd8\x00", 2}, {"\xdc\x00", 2}, {"\x00\x41", 2}, {"\xfe\xff", 2},
                {"\xff\xfe", 2}, {"\x00\x00\x11\x00", 4}, {"\x00\x00\xd8\x00", 4}};
            for (uint32_t i = pick(12); i > 0; --i) {
                std::string_view u = units[pick(7)];
                s.append(u.data(), pick(2) ? 2 : u.size());
            }
            if (pick(2)) s += static_cast<char>(rng());
            break;
        }
        case 4: s = "+AGEAYg" + std::string(1, static_cast<char>(0x80 + pick(128))) + "x+" +
                    std::string(pick(3), '\xe9') + "+2D3cqQ"; break;
        case 5: {
            std::uniform_int_distribution<uint32_t> cp(0x80, 0x10FFFF);
            for (uint32_t i = pick(30); i > 0; --i) {
                uint8_t buf[4];
                uint32_t c = cp(rng);
                if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
                s.append(reinterpret_cast<char*>(buf), size_t(charconv_ref::charconv_utf8_encode(c, buf)));
            }
            break;
        }
        case 6: s = "\x8e\xa1\x8f\xa2\xa1\x81\x30\x81\x30\xa1\xa1\x81\x40\x84\x31\xa4\x39" + std::string(pick(5), '\x82'); break;
        default: s = std::string(pick(40), 'x') + static_cast<char>(rng()) + std::string(pick(3), 'y'); break;
    }
    return s;
}

void run(int decode, uint32_t seed) {
    init_all_maps();
    std::mt19937 rng(seed);
    StrategyPass& pass = strategy_pass();
    int failures = 0;
    for (int round = 0; round < 40 && failures < 5; ++round) {
        const std::string in = adversarial(rng, round);
        pass.cache.start_input();  // as the search does: kept while it has room
        for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; ++entry) {
            const std::string d = strategy_pass_check::check(pass, decode, &entry->descriptor,
                                                             bytes(in), length(in));
            if (!d.empty()) {
                ADD_FAILURE() << d;
                if (++failures >= 5) break;
            }
        }
    }
}

uint32_t seed() {
    const char* env = std::getenv("MOJISIFT_TEST_SEED");
    const uint32_t s = env != nullptr ? static_cast<uint32_t>(std::strtoul(env, nullptr, 10)) : 88;
    std::printf("strategy_pass_test seed %u (set MOJISIFT_TEST_SEED to replay)\n", s);
    return s;
}

}  // namespace

TEST(strategy_pass_test, decode_rebuilt_equals_reference_for_every_encoding_and_strategy) {
    run(1, seed());
}

TEST(strategy_pass_test, encode_rebuilt_equals_reference_for_every_encoding_and_strategy) {
    run(0, seed() + 1);
}

// An input with more distinct errors than the replacement cache holds still rebuilds exactly
// (sites beyond the cache ask the strategies themselves).
TEST(strategy_pass_test, more_distinct_errors_than_the_cache_holds) {
    init_all_maps();
    std::string in;
    for (uint32_t c = 0x4E00; c < 0x4E00 + ReplacementCache::SLOTS + 1000; ++c) {
        uint8_t buf[4];
        in.append(reinterpret_cast<char*>(buf), size_t(charconv_ref::charconv_utf8_encode(c, buf)));
    }
    StrategyPass& pass = strategy_pass();
    pass.cache.clear();
    for (const char* name : {"ISO-8859-1", "Shift_JIS", "ISO-2022-JP"}) {
        const EncodingEntry* entry = encodings;
        while (std::string(entry->descriptor.name) != name) ++entry;
        const int32_t roomy = length(in) * 16 + 64;
        const std::string d = strategy_pass_check::compare_at(pass, 0, &entry->descriptor,
                                                              bytes(in), length(in), roomy);
        EXPECT_TRUE(d.empty()) << d;
    }
}
