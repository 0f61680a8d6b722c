// Round trips and references for the encoders: every single-byte table, random text through every
// Unicode form and back, and the Unicode forms against vectors written from Python's codecs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "charconv.h"
#include "registry.h"

namespace {

constexpr int32_t strict = 0;
constexpr int32_t replacement_question = 1;
constexpr int32_t url_encoding = 11;

struct Result {
    int32_t len;
    int32_t errors;
    std::string bytes;
};

Result encode(const charconv_encoding* enc, std::string_view in, int32_t strategy,
              int32_t cap = 8192) {
    uint8_t buf[8192];
    Result r{0, 7, {}};
    if (cap > static_cast<int32_t>(sizeof buf)) cap = sizeof buf;
    r.len = charconv_encode(enc, reinterpret_cast<const uint8_t*>(in.data()),
                            static_cast<int32_t>(in.size()), buf, cap, strategy, &r.errors);
    if (r.len > 0) r.bytes.assign(reinterpret_cast<const char*>(buf), r.len);
    return r;
}

Result decode(const charconv_encoding* enc, std::string_view in) {
    uint8_t buf[8192];
    Result r{0, 7, {}};
    r.len = charconv_decode(enc, reinterpret_cast<const uint8_t*>(in.data()),
                            static_cast<int32_t>(in.size()), buf, sizeof buf, strict, &r.errors);
    if (r.len > 0) r.bytes.assign(reinterpret_cast<const char*>(buf), r.len);
    return r;
}

// Standard UTF-8 of a code point, written here so the tests do not lean on the library for
// their inputs.
std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s) {
        h += digits[c >> 4];
        h += digits[c & 15];
    }
    return h;
}

std::string unhex(std::string_view h) {
    std::string s;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        s += static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16));
    return s;
}

bool undefined(uint32_t v) { return (v & ~2u) == 0xFFFD; }

const charconv_encoding* by_name(std::string_view name) {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        if (name == e->descriptor.name) return &e->descriptor;
    return nullptr;
}

uint32_t test_seed() {
    const char* s = std::getenv("MOJISIFT_TEST_SEED");
    return s != nullptr ? static_cast<uint32_t>(std::strtoul(s, nullptr, 10)) : 20240611u;
}

}  // namespace

// Every character of every single-byte table encodes under "strict" to the highest byte that
// holds it (the lowest without a reverse map), and that byte decodes back to the character; the
// code point just above a character, when the table lacks it, goes to the strategy.
TEST(encode_roundtrip_test, every_single_byte_table) {
    int32_t sets = 0;
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e) {
        charconv_encoding* enc = &e->descriptor;
        if (enc->kind != CHARCONV_SINGLE_BYTE) continue;
        ++sets;
        SCOPED_TRACE(enc->name);
        ASSERT_NE(enc->to_unicode, nullptr);
        charconv_init_reverse_maps(enc, 1);
        ASSERT_NE(enc->reverse_map, nullptr);
        charconv_encoding unmapped = *enc;
        unmapped.reverse_map = nullptr;
        unmapped.reverse_count = 0;

        const uint32_t* table = enc->to_unicode;
        std::map<uint32_t, std::pair<int, int>> bytes_of;  // code point: lowest, highest byte
        for (int b = 0; b < 256; ++b) {
            if (undefined(table[b])) continue;
            auto [it, fresh] = bytes_of.try_emplace(table[b], b, b);
            if (!fresh) it->second.second = b;
        }
        ASSERT_FALSE(bytes_of.empty());
        EXPECT_EQ(enc->reverse_count, static_cast<int32_t>(bytes_of.size()));

        std::string all_text, all_bytes;
        for (const auto& [cp, range] : bytes_of) {
            const std::string text = utf8(cp);
            const Result mapped = encode(enc, text, strict);
            ASSERT_EQ(mapped.len, 1) << "U+" << std::hex << cp;
            EXPECT_EQ(static_cast<uint8_t>(mapped.bytes[0]), range.second) << "U+" << std::hex << cp;
            EXPECT_EQ(mapped.errors, 0);
            const Result scanned = encode(&unmapped, text, strict);
            ASSERT_EQ(scanned.len, 1) << "U+" << std::hex << cp;
            EXPECT_EQ(static_cast<uint8_t>(scanned.bytes[0]), range.first) << "U+" << std::hex << cp;

            for (const Result* r : {&mapped, &scanned}) {
                const Result back = decode(enc, r->bytes);
                EXPECT_EQ(hex(back.bytes), hex(text)) << "byte " << hex(r->bytes);
                EXPECT_EQ(back.errors, 0);
            }
            all_text += text;
            all_bytes += static_cast<char>(range.second);

            const uint32_t next = cp + 1;
            if (!bytes_of.count(next) && !(next >= 0xD800 && next <= 0xDFFF) && next <= 0x10FFFF) {
                EXPECT_EQ(encode(enc, utf8(next), strict).len, -1) << "U+" << std::hex << next;
                EXPECT_EQ(encode(&unmapped, utf8(next), strict).len, -1) << "U+" << std::hex << next;
            }
        }

        // The whole table as one text, into a buffer it fills exactly.
        const Result whole = encode(enc, all_text, strict, static_cast<int32_t>(all_bytes.size()));
        EXPECT_EQ(hex(whole.bytes), hex(all_bytes));
        EXPECT_EQ(whole.errors, 0);

        // A character outside the table goes to the strategy, in both paths.
        for (const charconv_encoding* target : {static_cast<const charconv_encoding*>(enc),
                                                static_cast<const charconv_encoding*>(&unmapped)}) {
            const std::string smiley = utf8(0x1F600);
            const Result refused = encode(target, "a" + smiley, strict);
            EXPECT_EQ(refused.len, -1);
            EXPECT_EQ(refused.errors, 1);
            const Result question = encode(target, smiley, replacement_question);
            EXPECT_EQ(question.bytes, "?");
            EXPECT_EQ(question.errors, 1);
            const Result url = encode(target, smiley, url_encoding);
            EXPECT_EQ(url.bytes, "%F0%9F%98%80");
            EXPECT_EQ(url.errors, 1);
        }
    }
    EXPECT_EQ(sets, 89);
}

// Random valid text through every Unicode form and back through the matching decoder gives the
// text again; invalid sequences mixed into it vanish (UTF-8 keeps them verbatim).
TEST(encode_roundtrip_test, unicode_forms_random_text) {
    const uint32_t seed = test_seed();
    std::cout << "[ seed     ] " << seed << " (set MOJISIFT_TEST_SEED to replay)\n";
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);

    // Characters drawn from ranges that reach the different branches: UTF-7 direct characters and
    // run boundaries, controls, two-, three- and four-byte UTF-8, the edges of the planes.
    const std::vector<std::pair<uint32_t, uint32_t>> ranges = {
        {0x20, 0x7E}, {0x20, 0x7E}, {0x20, 0x7E}, {'+', '+'}, {'-', '-'}, {0x00, 0x1F},
        {0x7F, 0xFF}, {0x100, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0xFFFE, 0xFFFF},
        {0x10000, 0x10FFFF}, {0x1F600, 0x1F64F}, {0x10FFFF, 0x10FFFF},
    };
    const std::vector<std::string> junk = {"\xFF", "\x80", "\xBF", "\xC0\x80", "\xC3",
                                           "\xE2\x82", "\xED\xA0\x80", "\xED\xBF\xBF",
                                           "\xF4\x90\x80\x80", "\xF8", "\xFE"};
    const char* const names[] = {"UTF-8",    "UTF-7",    "UTF-16",   "UTF-16BE", "UTF-16LE",
                                 "UTF-32",   "UTF-32BE", "UTF-32LE", "CESU-8"};

    for (int round = 0; round < 400; ++round) {
        std::string text, junky;
        const int chars = static_cast<int>(rng() % 40);
        for (int k = 0; k < chars; ++k) {
            const auto& [lo, hi] = ranges[rng() % ranges.size()];
            const uint32_t cp = lo + rng() % (hi - lo + 1);
            if (rng() % 6 == 0) junky += junk[rng() % junk.size()];
            text += utf8(cp);
            junky += utf8(cp);
        }
        if (rng() % 4 == 0) junky += junk[rng() % junk.size()];

        for (const char* name : names) {
            const charconv_encoding* enc = by_name(name);
            ASSERT_NE(enc, nullptr) << name;
            const Result clean = encode(enc, text, strict);
            ASSERT_GE(clean.len, 0) << name << " of " << hex(text);
            EXPECT_EQ(clean.errors, 0) << name << " of " << hex(text);
            const Result back = decode(enc, clean.bytes);
            EXPECT_EQ(hex(back.bytes), hex(text)) << name << " via " << hex(clean.bytes);
            // A UTF-7 run closed by a character other than "-" is flagged by the decoder; the
            // other forms decode without remark.
            if (enc->kind != CHARCONV_UTF7) {
                EXPECT_EQ(back.errors, 0) << name << " of " << hex(text);
            }

            const Result dirty = encode(enc, junky, strict);
            EXPECT_EQ(dirty.errors, 0) << name << " of " << hex(junky);
            if (enc->kind == CHARCONV_UTF8) {
                EXPECT_EQ(hex(dirty.bytes), hex(junky));
            } else {
                EXPECT_EQ(hex(dirty.bytes), hex(clean.bytes)) << name << " of " << hex(junky);
            }
        }
    }
}

// The Unicode forms against tests/vectors/encode_unicode.tsv (tools/gen_encode_vectors.py), whose
// expected bytes come from Python's codecs. Where our UTF-7 deliberately differs from Python's
// the row names the override in the generator that states the difference and its reason:
//   utf7_open_run_at_end    Python closes a run with "-" at the end of the input; we do not.
//   utf7_character_choices  tab, CR and LF go into runs here, "\" and "~" are written directly.
TEST(encode_roundtrip_test, unicode_forms_match_python_codecs) {
    const std::string path = std::string(MOJISIFT_SOURCE_DIR) + "/tests/vectors/encode_unicode.tsv";
    std::ifstream file(path);
    ASSERT_TRUE(file) << "cannot open " << path;
    const std::set<std::string> known_overrides = {"", "utf7_open_run_at_end",
                                                   "utf7_character_choices"};
    std::map<int32_t, int> rows_per_kind;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::stringstream ss(line);
        std::string field;
        while (std::getline(ss, field, '\t')) f.push_back(field);
        while (f.size() < 5) f.emplace_back();
        const int32_t kind = std::stoi(f[0]);
        const charconv_encoding* enc = by_name(f[1]);
        ASSERT_NE(enc, nullptr) << f[1];
        ASSERT_EQ(enc->kind, kind) << f[1];
        EXPECT_TRUE(known_overrides.count(f[4])) << "unexplained difference " << f[4];
        const std::string in = unhex(f[2]);
        const Result r = encode(enc, in, strict);
        EXPECT_EQ(hex(r.bytes), f[3]) << f[1] << " of " << f[2] << (f[4].empty() ? "" : " ") << f[4];
        EXPECT_EQ(r.errors, 0) << f[1] << " of " << f[2];
        ++rows_per_kind[kind];
    }
    for (int32_t kind = CHARCONV_UTF8; kind <= CHARCONV_CESU8; ++kind)
        EXPECT_GE(rows_per_kind[kind], 150) << "kind " << kind;
}
