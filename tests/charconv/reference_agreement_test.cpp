// The library against the reference loops: every encoding, every strategy, random and
// adversarial input, roomy, exact-fit and one-byte-short output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "agreement.h"
#include "charconv_reference.h"
#include "registry.h"

namespace {

uint32_t test_seed() {
    uint32_t seed = 20261215;
    if (const char* env = std::getenv("MOJISIFT_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
    std::printf("reference_agreement_test seed %u (set MOJISIFT_TEST_SEED to replay)\n", seed);
    return seed;
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
int32_t length(const std::string& s) { return static_cast<int32_t>(s.size()); }

void init_all_maps() {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        charconv_init_reverse_maps(&e->descriptor, 1);
}

// Inputs that reach the fast paths' edges: long ASCII runs broken near vector and word
// boundaries, text of many scripts, invalid and truncated sequences, valid text in the encoding.
class inputs {
public:
    explicit inputs(uint32_t seed) : rng_(seed) {}
    uint32_t pick(uint32_t n) { return rng_() % n; }

    std::string random_bytes() {
        std::string s(pick(300), '\0');
        for (char& c : s) c = static_cast<char>(rng_());
        return s;
    }

    // Mostly ASCII with an odd byte (any value) every so often, at offsets near 8, 16 and 32.
    std::string ascii_heavy() {
        std::string s;
        const uint32_t n = pick(200);
        for (uint32_t i = 0; i < n; ++i) {
            if (pick(10) == 0 || (i % 16 == 15 && pick(3) == 0))
                s += static_cast<char>(rng_());
            else
                s += static_cast<char>(0x20 + pick(0x5F));
        }
        if (pick(2) == 0) s.append(pick(70), 'a');
        return s;
    }

    // Valid UTF-8 text, mostly ASCII: runs of 0 to 40 ASCII characters between characters of
    // other scripts.
    std::string ascii_heavy_text() {
        std::string s;
        const uint32_t n = pick(12);
        uint8_t buf[4];
        for (uint32_t i = 0; i < n; ++i) {
            s.append(pick(41), static_cast<char>(0x20 + pick(0x5F)));
            static const uint32_t starts[] = {0x80, 0x400, 0x3000, 0x4E00, 0xAC00, 0xFF00, 0x1F600};
            append(s, buf, starts[pick(7)] + pick(0x100));
        }
        return s;
    }

    // UTF-8 text of random characters of many scripts, with invalid sequences now and then.
    std::string utf8_text() {
        std::string s;
        const uint32_t n = pick(120);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t buf[4];
            switch (pick(12)) {
                case 0: s += bad_sequence(); break;
                case 1: append(s, buf, 0x80 + pick(0x780)); break;
                case 2: append(s, buf, 0x800 + pick(0xF800)); break;
                case 3: append(s, buf, 0x10000 + pick(0x100000)); break;
                case 4: append(s, buf, 0x3000 + pick(0x7000)); break;   // CJK and kana
                case 5: append(s, buf, 0xAC00 + pick(0x2BA4)); break;   // Hangul
                case 6: append(s, buf, 0x400 + pick(0x100)); break;     // Cyrillic
                case 7: append(s, buf, 0xFF00 + pick(0x100)); break;    // half- and full-width
                default: s.append(1 + pick(20), static_cast<char>(0x20 + pick(0x5F))); break;
            }
        }
        return s;
    }

    // Corrupts one position or cuts the string short.
    void damage(std::string& s) {
        if (s.empty()) return;
        if (pick(2) == 0)
            s[pick(static_cast<uint32_t>(s.size()))] = static_cast<char>(rng_());
        else
            s.resize(pick(static_cast<uint32_t>(s.size())));
    }

    uint32_t next() { return rng_(); }

private:
    static void append(std::string& s, uint8_t* buf, uint32_t cp) {
        const int32_t n = charconv_ref::charconv_utf8_encode(cp, buf);
        s.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
    }

    std::string bad_sequence() {
        static const char* const bad[] = {
            "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xED\xA0\x80", "\xED\xBF\xBF",
            "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xF8", "\xFF", "\xC3",
            "\xE2\x82", "\xF0\x9F\x98", "\xE2\x28\xA1", "\xC3\x28", "\xEF\xBF\xBD", "\xEF\xBF\xBF",
        };
        return bad[pick(sizeof bad / sizeof bad[0])];
    }

    std::mt19937 rng_;
};

// Valid bytes in the encoding: the text encoded by the reference with "skip".
std::string encoded_text(const charconv_encoding* e, const std::string& text) {
    std::vector<uint8_t> out(text.size() * 16 + 64);
    int32_t errors = 0;
    const int32_t n = charconv_ref::charconv_encode(e, bytes(text), length(text), out.data(),
                                                    static_cast<int32_t>(out.size()), 6, &errors);
    return n > 0 ? std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n)) : std::string();
}

// The decoded text of bytes in the encoding (the encoding's own repertoire), by the reference.
std::string decoded_text(const charconv_encoding* e, const std::string& in) {
    std::vector<uint8_t> out(in.size() * 16 + 64);
    int32_t errors = 0;
    const int32_t n = charconv_ref::charconv_decode(e, bytes(in), length(in), out.data(),
                                                    static_cast<int32_t>(out.size()), 4, &errors);
    return n > 0 ? std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n)) : std::string();
}

TEST(reference_agreement_test, decode_matches_reference_for_every_encoding_and_strategy) {
    init_all_maps();
    inputs gen(test_seed());
    int32_t failures = 0;
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; ++entry) {
        const charconv_encoding* e = &entry->descriptor;
        for (int round = 0; round < 36 && failures < 10; ++round) {
            std::string in;
            switch (round % 6) {
                case 0: in = gen.random_bytes(); break;
                case 1: in = gen.ascii_heavy(); break;
                case 2: case 3: in = encoded_text(e, gen.utf8_text()); break;
                // ASCII-heavy text in the encoding: long runs of ASCII units for UTF-16 and
                // UTF-32, runs broken by multi-byte characters for the East Asian sets.
                default: in = encoded_text(e, gen.ascii_heavy_text()); break;
            }
            if (round % 6 == 3 || round % 6 == 5) gen.damage(in);
            for (int32_t strategy = -1; strategy <= 18; ++strategy) {
                const std::string d = charconv_ref::check_decode(e, bytes(in), length(in), strategy, gen.next());
                if (!d.empty()) {
                    ADD_FAILURE() << d;
                    ++failures;
                    break;
                }
            }
        }
    }
}

TEST(reference_agreement_test, encode_matches_reference_for_every_encoding_and_strategy) {
    init_all_maps();
    inputs gen(test_seed() + 1);
    int32_t failures = 0;
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; ++entry) {
        const charconv_encoding* e = &entry->descriptor;
        for (int round = 0; round < 36 && failures < 10; ++round) {
            std::string in;
            switch (round % 6) {
                case 0: in = gen.utf8_text(); break;
                case 1: in = gen.ascii_heavy(); break;
                case 2: case 3: in = decoded_text(e, gen.random_bytes()); break;
                default: in = gen.ascii_heavy_text(); break;
            }
            if (round % 6 == 3 || round % 6 == 5) gen.damage(in);
            for (int32_t strategy = -1; strategy <= 28; ++strategy) {
                const std::string d = charconv_ref::check_encode(e, bytes(in), length(in), strategy, gen.next());
                if (!d.empty()) {
                    ADD_FAILURE() << d;
                    ++failures;
                    break;
                }
            }
        }
    }
}

// Sets whose map was not built (or was dropped) go through the table scan, in both.
TEST(reference_agreement_test, encode_without_a_map_matches_reference) {
    init_all_maps();
    inputs gen(test_seed() + 2);
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; ++entry) {
        if (entry->descriptor.kind != CHARCONV_SINGLE_BYTE) continue;
        charconv_encoding unmapped = entry->descriptor;
        unmapped.reverse_map = nullptr;
        unmapped.reverse_count = 0;
        const std::string in = decoded_text(&entry->descriptor, gen.random_bytes()) + gen.ascii_heavy();
        for (int32_t strategy : {0, 1, 6, 13}) {
            const std::string d = charconv_ref::check_encode(&unmapped, bytes(in), length(in), strategy, gen.next());
            EXPECT_TRUE(d.empty()) << d;
        }
    }
}

// Text of each single-byte set's own characters with ASCII stretches of every length up to past
// a block of the encoder (64 bytes) before each one, and whole words of them: where the blocks
// move ASCII sixteen bytes at a time and cross from one block to the next.
TEST(reference_agreement_test, single_byte_encode_matches_reference_around_ascii_stretches) {
    init_all_maps();
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; ++entry) {
        const charconv_encoding* e = &entry->descriptor;
        if (e->kind != CHARCONV_SINGLE_BYTE) continue;
        std::string high;  // every byte from 0x80 up, decoded
        for (int b = 0x80; b < 0x100; ++b) high += static_cast<char>(b);
        const std::string letters = decoded_text(e, high);
        if (letters.empty()) continue;
        std::string in;
        size_t at = 0;
        for (int stretch = 0; stretch <= 70; ++stretch) {
            in.append(static_cast<size_t>(stretch), static_cast<char>('a' + stretch % 26));
            for (int k = 0; k <= stretch % 9; ++k) {  // a word of 1 to 9 characters
                size_t n = 1;
                while (at + n < letters.size() && (static_cast<uint8_t>(letters[at + n]) & 0xC0) == 0x80) ++n;
                in += letters.substr(at, n);
                at = at + n < letters.size() ? at + n : 0;
            }
        }
        for (int32_t strategy : {0, 1, 6}) {
            const std::string d = charconv_ref::check_encode(e, bytes(in), length(in), strategy, 0);
            EXPECT_TRUE(d.empty()) << e->name << ": " << d;
        }
    }
}

TEST(reference_agreement_test, utf8_validity_matches_reference) {
    inputs gen(test_seed() + 3);
    for (int round = 0; round < 4000; ++round) {
        std::string in;
        switch (round % 3) {
            case 0: in = gen.utf8_text(); break;
            case 1: in = gen.ascii_heavy(); break;
            default: in = gen.random_bytes(); break;
        }
        if (round % 2 == 1) gen.damage(in);
        const std::string d = charconv_ref::check_valid_utf8(bytes(in), length(in));
        ASSERT_TRUE(d.empty()) << d;
    }
    // Each invalid sequence behind every amount of ASCII padding up to two vectors and a word.
    const char* const bad[] = {"\x80", "\xC0\xAF", "\xE0\x9F\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                               "\xF0\x8F\xBF\xBF", "\xFE", "\xC2", "\xE2\x82", "\xF0\x9F\x98"};
    for (const char* b : bad) {
        for (int pad = 0; pad < 40; ++pad) {
            for (const char* tail : {"", "abc", "\xC3\xA9xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
                const std::string in = std::string(static_cast<size_t>(pad), 'x') + b + tail;
                EXPECT_EQ(charconv_is_valid_utf8(bytes(in), length(in)), 0) << pad << " " << b;
                const std::string good = std::string(static_cast<size_t>(pad), 'x') + "\xF0\x9F\x98\x80" + tail;
                EXPECT_EQ(charconv_is_valid_utf8(bytes(good), length(good)), 1) << pad;
            }
        }
    }
}

}  // namespace
