// Tests of the chain table: the rating of first-step results and which of them are kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "chains.h"
#include "charconv.h"

static const std::string E = "\xc3\xa9";        // é, Latin-1 supplement: good
static const std::string EURO = "\xe2\x82\xac";  // €, U+20AC: non-ASCII, not in a good range
static const std::string ZHE = "\xd0\x96";       // Ж, Cyrillic: good
static const std::string FFFD = "\xef\xbf\xbd";

static int32_t rate(const std::string& t) {
    return chain_rating(reinterpret_cast<const uint8_t*>(t.data()), int32_t(t.size()));
}

static std::string utf8_of(uint32_t c) {
    uint8_t buf[4];
    int32_t n = charconv_utf8_encode(c, buf);
    return std::string(reinterpret_cast<char*>(buf), n);
}

static std::string repeat(const std::string& s, int times) {
    std::string r;
    for (int i = 0; i < times; i++) r += s;
    return r;
}

TEST(chains_test, rating_arithmetic) {
    struct { std::string text; int32_t want; const char* why; } cases[] = {
        {"", 0, "nothing to rate"},
        {"Hello, world!\t~", 0, "pure ASCII is never kept"},
        {E, 1000, "one good character"},
        {"caf" + E, 250, "1000 * 1/1, then * 1/4"},
        {"caf\xc3\x83\xc2\xa9", 400, "c a f U+00C3 U+00A9: 1000 * 2/5"},
        {EURO, 0, "non-ASCII but nothing good"},
        {"Privet " + ZHE + E, 222, "two good of nine characters"},
        // Truncation comes before the scaling: 1000*2/3 = 666, 666*3/4 = 499 (exactly 500).
        {"a" + E + E + EURO, 499, "share truncated first"},
        {E + EURO + EURO, 333, "1000*1/3 = 333, 333*3/3"},
        // One bad character in four is tolerated, more is not.
        {E + "\x01" "ab", 250, "4 * 1 bad = 4 total"},
        {E + "\x01" "a", 0, "4 * 1 bad > 3 total"},
        {E + "\x01\x01" "ab" "c", 0, "4 * 2 bad > 6 total"},
        {repeat(E, 4) + FFFD, 800, "U+FFFD is bad: 1000 * 4/4 * 4/5"},
        {E + "\t", 500, "tab is plain ASCII"},
        {E + "\n", 0, "line feed is a bad control"},
        // An invalid sequence reads as 0xFFFFFFFF, a bad code point; it is not the end.
        {repeat(E, 4) + "\xff", 800, "stray byte counted as bad"},
        {E + "\xff", 0, "stray byte: 4 * 1 > 2"},
        {repeat(E, 1000) + "abcdefg", 993, "1000 * 1000/1000 * 1000/1007"},
    };
    for (const auto& c : cases) EXPECT_EQ(rate(c.text), c.want) << c.why;
}

// Each code point followed by é: a bad one rates 0 (4 * 1 > 2), a good one 1000 (both good),
// ASCII or non-ASCII outside the good ranges 500.
TEST(chains_test, rating_classes_at_their_boundaries) {
    enum { BAD = 0, PLAIN = 500, GOOD = 1000 };
    struct { uint32_t c; int32_t want; } cases[] = {
        {0x00, BAD},    {0x09, PLAIN},  {0x0A, BAD},    {0x1F, BAD},    {0x20, PLAIN},
        {0x7E, PLAIN},  {0x7F, BAD},    {0x80, BAD},    {0x9F, BAD},    {0xA0, GOOD},
        {0xFF, GOOD},   {0x17F, GOOD},  {0x180, PLAIN}, {0x3FF, PLAIN}, {0x400, GOOD},
        {0x4FF, GOOD},  {0x500, PLAIN}, {0x1FFF, PLAIN}, {0x2000, GOOD}, {0x206F, GOOD},
        {0x2070, PLAIN}, {0x20FF, PLAIN}, {0x2100, GOOD}, {0x214F, GOOD}, {0x2150, PLAIN},
        {0x24FF, PLAIN}, {0x2500, BAD}, {0x25FF, BAD}, {0x2600, PLAIN}, {0xDFFF, PLAIN},
        {0xE000, BAD},  {0xF8FF, BAD},  {0xF900, PLAIN}, {0xFFEF, PLAIN}, {0xFFF0, BAD},
        {0xFFFD, BAD},  {0xFFFF, BAD},  {0x10000, BAD}, {0x10FFFF, BAD},
    };
    for (const auto& c : cases) {
        // U+DFFF has no well-formed UTF-8 form: its three bytes read as invalid, bad units.
        int32_t want = c.c == 0xDFFF ? BAD : c.want;
        EXPECT_EQ(rate(utf8_of(c.c) + E), want) << std::hex << "U+" << c.c;
    }
}

static int offer(std::vector<ChainEntry>& table, int32_t* count, const std::string& text,
                 const char* a = "A", const char* b = "B") {
    return chain_offer(table.data(), count, reinterpret_cast<const uint8_t*>(text.data()),
                       int32_t(text.size()), a, b);
}

TEST(chains_test, offer_rejects_what_cannot_be_kept) {
    std::vector<ChainEntry> table(CHAIN_SLOTS);
    int32_t count = 0;
    const std::string cases[] = {
        "",                            // empty
        repeat(E, 100) + std::string(825, 'a'),  // 1025 bytes, rated 108
        "abc",                         // pure ASCII: rated 0
        E + "\x01",                    // half bad
        repeat(E, 4) + "\xff",         // rated 800, but not valid UTF-8
        "\xc3",                        // a cut sequence
        EURO + EURO,                   // nothing good
    };
    for (const auto& text : cases) EXPECT_EQ(offer(table, &count, text), 0) << text.size();
    EXPECT_EQ(count, 0);

    // Exactly 1024 bytes is kept, with its bytes, length, rating and label.
    const std::string longest = repeat(E, 100) + std::string(824, 'a');
    ASSERT_EQ(offer(table, &count, longest, "ISO-8859-1", "UTF-8"), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(table[0].len, 1024);
    EXPECT_EQ(table[0].rating, rate(longest));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(table[0].data), 1024), longest);
    EXPECT_STREQ(table[0].label, "ISO-8859-1>UTF-8");
}

TEST(chains_test, offer_cuts_the_label_to_95_characters) {
    std::vector<ChainEntry> table(CHAIN_SLOTS);
    int32_t count = 0;
    const std::string a(60, 'a'), b(60, 'b'), huge(200, 'x');
    ASSERT_EQ(offer(table, &count, E, a.c_str(), b.c_str()), 1);
    ASSERT_EQ(offer(table, &count, E, huge.c_str(), "B"), 1);
    ASSERT_EQ(offer(table, &count, E, "A", huge.c_str()), 1);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(table[0].label), (a + ">" + b).substr(0, 95));
    EXPECT_EQ(std::string(table[1].label), huge.substr(0, 95));
    EXPECT_EQ(std::string(table[2].label), "A>" + huge.substr(0, 93));
}

// Forty qualifying offers in random order: the table holds the 32 best, by descending rating,
// the earlier offer first among equal ratings; the reference is a stable sort of all of them.
TEST(chains_test, offer_keeps_the_32_best_earlier_first_among_equals) {
    unsigned seed = 20240611;
    if (const char* s = std::getenv("MOJISIFT_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_SEED to replay)\n", seed);
    std::mt19937 rng(seed);
    for (int round = 0; round < 20; round++) {
        // é followed by 0..6 letters: seven ratings (1000, 500, 333, ...), five or six texts each,
        // so the cut at 32 falls inside the group rated 166.
        struct Offer { std::string text, a; int32_t rating; };
        std::vector<Offer> offers;
        for (int i = 0; i < 40; i++) {
            std::string text = E + std::string(i % 7, 'x');
            offers.push_back({text, "enc" + std::to_string(i), rate(text)});
        }
        std::shuffle(offers.begin(), offers.end(), rng);

        std::vector<ChainEntry> table(CHAIN_SLOTS);
        int32_t count = 0;
        std::vector<Offer> kept_ref;
        for (const auto& o : offers) {
            int kept = offer(table, &count, o.text, o.a.c_str(), "B");
            // A full table takes a newcomer only when it rates above the last entry.
            std::vector<Offer> sorted = kept_ref;
            sorted.push_back(o);
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const Offer& x, const Offer& y) { return x.rating > y.rating; });
            bool want_kept = sorted.size() <= CHAIN_SLOTS ||
                             sorted.back().a != o.a;
            if (sorted.size() > CHAIN_SLOTS) sorted.pop_back();
            kept_ref = sorted;
            EXPECT_EQ(kept, want_kept ? 1 : 0) << o.a << " seed " << seed;
        }
        ASSERT_EQ(count, CHAIN_SLOTS);
        for (int i = 0; i < CHAIN_SLOTS; i++) {
            EXPECT_EQ(table[i].rating, kept_ref[i].rating) << i << " seed " << seed;
            EXPECT_EQ(std::string(table[i].label), kept_ref[i].a + ">B") << i << " seed " << seed;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(table[i].data), table[i].len),
                      kept_ref[i].text) << i;
        }
    }
}
