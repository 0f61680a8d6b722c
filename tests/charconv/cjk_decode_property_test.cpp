// Randomized properties of the East Asian decoders (kinds 10 to 16) under every decode strategy:
// bounds, well-formed output, the flag, agreement between strategies, and valid text read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cjk_decode_test_util.h"
#include "tables/cjk_tables.h"

using namespace decode_test;
using namespace cjk_test;

namespace {

// The default seed is fixed, so runs repeat unless the environment variable sets another. The
// variable is read as decimal, and text without a leading number gives 0.
uint32_t test_seed() {
    uint32_t seed = 20240611;
    if (const char* env = std::getenv("MOJISIFT_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
    return seed;
}

// Length of every reply of a byte-form strategy, or -1 where it depends on the byte.
int fixed_reply_length(int32_t strategy) {
    // These lengths let check_input predict the size of an output from the number of undecodable
    // bytes. Strategy 4 drops the byte, hence 0.
    switch (strategy) {
        case 1: case 8: return 3;
        case 2: case 3: return 1;
        case 4: return 0;
        case 7: case 9: case 10: case 11: case 12: case 17: return 4;
        case 14: return 6;
        default: return -1;
    }
}

// Valid text with the code points it must decode to, or raw and probing bytes.
class input_maker {
public:
    explicit input_maker(uint32_t seed) : rng_(seed) {}

    // n must not be 0. Every choice draws from the one generator, so adding or removing a call
    // changes all the inputs that follow for a given seed.
    uint32_t pick(uint32_t n) { return rng_() % n; }

    // Random bytes drawn from values that probe the decoders: leads, trails, digits, escapes.
    std::string probing(int32_t kind) {
        static const uint8_t set[] = {0x00, 0x0A, 0x1B, 0x24, 0x28, 0x30, 0x35, 0x39, 0x40, 0x42, 0x4A, 0x5C, 0x7E,
                                      0x7F, 0x80, 0x81, 0x84, 0x87, 0x8E, 0x8F, 0x90, 0xA0, 0xA1, 0xA4, 0xC6, 0xDF,
                                      0xE0, 0xE3, 0xF0, 0xF9, 0xFC, 0xFD, 0xFE, 0xFF};
        std::string s;
        // From 0 to 23 rounds, so the empty input occurs too.
        const uint32_t n = pick(24);
        for (uint32_t i = 0; i < n; ++i) {
            // One byte in four is fully random and the rest come from the set, which makes lead
            // and trail bytes meet far more often than chance would.
            s += static_cast<char>(pick(4) == 0 ? pick(256) : set[pick(sizeof set)]);
            // Whole escapes are inserted because three matching bytes in a row would seldom be
            // drawn, and the two-byte state would hardly be reached.
            if (kind == CHARCONV_ISO2022JP && pick(6) == 0) s += pick(2) ? "\x1B$B" : "\x1B(J";
        }
        return s;
    }

    // Valid text of random characters of the kind; *want gets its UTF-8 form.
    std::string valid(int32_t kind, std::string* want) {
        std::string s;
        want->clear();
        bool in_jis0208 = false;  // ISO-2022-JP's state
        // At least one character is made, so the text is never empty, which damage depends on.
        const uint32_t n = 1 + pick(16);
        for (uint32_t i = 0; i < n; ++i) {
            const uint32_t what = pick(4);
            if (what == 0 || (kind == CHARCONV_ISO2022JP && what == 1)) {
                // Draws 0x20 to 0x7E, so no control byte or stray escape gets into valid text. In
                // Shift_JIS, 0x5C and 0x7E must read back as the yen sign and the overline.
                uint32_t c = 0x20 + pick(0x5F);
                // In the two-byte state an ASCII byte would be taken as half of a pair, so the
                // escape back to ASCII has to come first.
                if (kind == CHARCONV_ISO2022JP && in_jis0208) s += "\x1B(B", in_jis0208 = false;
                s += static_cast<char>(c);
                *want += utf8(kind == CHARCONV_SHIFT_JIS && c == 0x5C   ? 0x00A5
                              : kind == CHARCONV_SHIFT_JIS && c == 0x7E ? 0x203E
                                                                        : c);
                continue;
            }
            switch (kind) {
                case CHARCONV_SHIFT_JIS: {
                    if (what == 1) {
                        // The 63 bytes A1 to DF are the halfwidth katakana U+FF61 to U+FF9F, in
                        // the same order.
                        uint32_t b = 0xA1 + pick(63);
                        s += static_cast<char>(b), *want += utf8(0xFF61 + b - 0xA1);
                        break;
                    }
                    uint32_t p = mapped(jis0208_decode, jis0208_cells);
                    // A lead byte covers 188 cells, two JIS rows of 94.
                    uint32_t lead = p / 188, trail = p % 188;
                    // The first 31 leads are 81 to 9F and the next start at E0, leaving out the
                    // katakana bytes: cell 5828 = 31 * 188 gives E0 40.
                    s += static_cast<char>(lead + (lead < 31 ? 0x81 : 0xC1));
                    // Trails skip 0x7F: index 62 gives 0x7E and index 63 gives 0x80.
                    s += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
                    *want += utf8(jis0208_decode[p]);
                    break;
                }
                case CHARCONV_EUC_JP: {
                    if (what == 1) {
                        uint32_t b = 0xA1 + pick(63);
                        s += "\x8E", s += static_cast<char>(b), *want += utf8(0xFF61 + b - 0xA1);
                    } else if (what == 2) {
                        uint32_t p = mapped(jis0212_decode, jis0212_cells);
                        s += "\x8F", s += static_cast<char>(p / 94 + 0xA1), s += static_cast<char>(p % 94 + 0xA1);
                        *want += utf8(jis0212_decode[p]);
                    } else {
                        // EUC-JP has 94 lead bytes, A1 to FE, so only the first 94 * 94 cells can
                        // be written in it.
                        uint32_t p = mapped(jis0208_decode, 94 * 94);
                        s += static_cast<char>(p / 94 + 0xA1), s += static_cast<char>(p % 94 + 0xA1);
                        *want += utf8(jis0208_decode[p]);
                    }
                    break;
                }
                case CHARCONV_ISO2022JP: {
                    // The escape is written only on entering the state, so runs of pairs share
                    // one. Either escape selects the same table, and the text may end without
                    // returning to ASCII.
                    if (!in_jis0208) s += pick(2) ? "\x1B$B" : "\x1B$@", in_jis0208 = true;
                    uint32_t p = mapped(jis0208_decode, 94 * 94);
                    s += static_cast<char>(p / 94 + 0x21), s += static_cast<char>(p % 94 + 0x21);
                    *want += utf8(jis0208_decode[p]);
                    break;
                }
                case CHARCONV_GB18030:
                    if (what == 1) {
                        // A four-byte code: a BMP value or a supplementary one.
                        uint32_t v = pick(2) ? pick(39420) : 189000 + pick(1048576);
                        s += static_cast<char>(v / 12600 + 0x81), s += static_cast<char>(v / 1260 % 10 + 0x30);
                        s += static_cast<char>(v / 10 % 126 + 0x81), s += static_cast<char>(v % 10 + 0x30);
                        *want += utf8(four_byte_reference(v));
                        break;
                    }
                    // The other two choices write a two-byte code, which GB18030 shares with GBK.
                    [[fallthrough]];
                case CHARCONV_GBK: {
                    // Drawn without the search for a mapped cell, which relies on gb18030_decode
                    // having no zero entry.
                    uint32_t p = pick(gb18030_cells);
                    uint32_t trail = p % 190;
                    s += static_cast<char>(p / 190 + 0x81), s += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x41));
                    *want += utf8(gb18030_decode[p]);
                    break;
                }
                case CHARCONV_BIG5: {
                    uint32_t p = mapped(big5_decode, big5_cells);
                    uint32_t trail = p % 157;
                    // The 157 trails are 40 to 7E and then A1 to FE: index 62 gives 0x7E and index
                    // 63 gives 0x3F + 0x62 = 0xA1.
                    s += static_cast<char>(p / 157 + 0x81), s += static_cast<char>(trail + (trail < 0x3F ? 0x40 : 0x62));
                    *want += utf8(big5_decode[p]);
                    break;
                }
                default: {
                    uint32_t p = mapped(euc_kr_decode, euc_kr_cells);
                    // The 190 trails run from 41 to FE without a gap in the numbering. Cells of
                    // unused trail bytes are zero in the table, and mapped passes over them.
                    s += static_cast<char>(p / 190 + 0x81), s += static_cast<char>(p % 190 + 0x41);
                    *want += utf8(euc_kr_decode[p]);
                    break;
                }
            }
        }
        return s;
    }

    // One random change: a byte replaced, inserted or removed.
    void damage(std::string& s) {
        // s must not be empty, or pick would divide by zero. The damaged text may still be valid,
        // so callers must not take it to be undecodable.
        const size_t at = pick(static_cast<uint32_t>(s.size()));
        switch (pick(3)) {
            case 0: s[at] = static_cast<char>(pick(256)); break;
            case 1: s.insert(at, 1, static_cast<char>(0x80 + pick(128))); break;
            default: s.erase(at, 1); break;
        }
    }

private:
    // A random mapped cell among the first `cells`.
    uint32_t mapped(const uint32_t* table, int32_t cells) {
        // Draws again until it hits a nonzero cell, so all mapped cells are equally likely. It
        // would never return for a table with none.
        for (;;) {
            uint32_t p = pick(static_cast<uint32_t>(cells));
            if (table[p] != 0) return p;
        }
    }

    // The GB18030 four-byte mapping by a linear walk over the ranges.
    static uint32_t four_byte_reference(uint32_t v) {
        // Walks down from the last range to the first one that starts at or below v. This needs
        // the ranges in ascending order and the first one to start at 0, or the index would run
        // below zero.
        int32_t i = gb18030_range_count - 1;
        while (gb18030_ranges[i].pointer > v) --i;
        return gb18030_ranges[i].codepoint + (v - gb18030_ranges[i].pointer);
    }

    std::mt19937 rng_;
};

// Every property for one input; *clean tells whether it had no undecodable byte.
void check_input(const charconv_encoding* enc, const std::string& in, input_maker& maker, bool* clean) {
    // An ASSERT that fails returns from here at once and may leave *clean unset, so the caller
    // gives it a value first and then checks for a fatal failure.
    SCOPED_TRACE(std::string(enc->name) + " input " + to_hex(in));
    const int32_t room = roomy(in);
    decode_result results[18];
    for (int32_t s = 0; s < 18; ++s) {
        results[s] = decode_exact(enc, in, room, s);
        const decode_result& r = results[s];
        ASSERT_TRUE(r.flag == 0 || r.flag == 1) << "strategy " << s;
        ASSERT_EQ(r.flag, results[0].flag) << "the flag does not depend on the strategy";
        // Strategy 0 may rightly fail and have no text, so the checks below hold only for
        // strategies 1 to 17.
        if (s == 0) continue;
        ASSERT_TRUE(r.text.has_value()) << "strategy " << s << " fails only on lack of room";
        ASSERT_TRUE(reference_valid_utf8(*r.text)) << "strategy " << s << " gave " << to_hex(*r.text);
    }
    const size_t skipped = results[4].text->size();
    // Strategy 4 writes nothing for an undecodable byte and strategy 2 writes one byte, so the
    // difference in size counts those bytes. With sizes 5 and 7 there are 2, and strategy 14, at
    // six bytes each, must give 5 + 2 * 6 = 17.
    const size_t units = results[2].text->size() - skipped;
    for (int32_t s = 1; s < 18; ++s) {
        const int len = fixed_reply_length(s);
        if (len >= 0) {
            ASSERT_EQ(results[s].text->size(), skipped + units * static_cast<size_t>(len)) << "strategy " << s;
        }
    }
    // Every undecodable unit is one input byte, so there are never more units than bytes.
    ASSERT_LE(units, in.size());
    *clean = results[0].text.has_value();
    ASSERT_EQ(*clean, units == 0) << "strict fails exactly when a byte went to the strategy";
    ASSERT_EQ(results[0].flag, units > 0 ? 1 : 0) << "these decoders flag nothing but undecodable bytes";
    // The loop runs only for clean input, where no strategy is ever consulted and all outputs must
    // be the same.
    for (int32_t s = 1; s < 18 && *clean; ++s) ASSERT_EQ(results[s].text, results[0].text) << "strategy " << s;
    // Numbers outside 0 to 17 must act as strict, which includes failing on undecodable input.
    for (int32_t s : {18, 99, -1}) ASSERT_EQ(decode_exact(enc, in, room, s).text, results[0].text) << "strategy " << s;

    // An exact fit succeeds and one byte less fails, under a random strategy.
    const int32_t s = static_cast<int32_t>(1 + maker.pick(17));
    const int32_t size = static_cast<int32_t>(results[s].text->size());
    ASSERT_EQ(decode_exact(enc, in, size, s).text, results[s].text) << "exact fit, strategy " << s;
    // An output of size 0 has no smaller room to try.
    if (size > 0) {
        ASSERT_FALSE(decode_exact(enc, in, size - 1, s).text.has_value()) << "one short, strategy " << s;
    }

    // ASCII in front changes nothing but the front.
    const std::string front = std::string("padding").substr(0, 1 + maker.pick(7));
    decode_result padded = decode_exact(enc, front + in, roomy(front + in), s);
    ASSERT_EQ(padded.text, std::optional(front + *results[s].text)) << "strategy " << s << " behind padding";
}

}  // namespace

TEST(cjk_decode_property_test, random_inputs_under_every_strategy) {
    const uint32_t seed = test_seed();
    std::printf("seed %u (set MOJISIFT_TEST_SEED to replay)\n", seed);
    input_maker maker(seed);
    for (const charconv_encoding* enc : all) {
        // 300 of the 900 inputs are valid by construction, so a clean count above 300 also needs
        // some probing or damaged inputs that decode.
        int clean = 0, dirty = 0;
        for (int i = 0; i < 900; ++i) {
            std::string want;
            std::string in;
            switch (i % 3) {
                case 0: in = maker.probing(enc->kind); break;
                case 1: in = maker.valid(enc->kind, &want); break;
                default: in = maker.valid(enc->kind, &want), maker.damage(in); break;
            }
            bool ok = false;
            check_input(enc, in, maker, &ok);
            // A failed ASSERT leaves only check_input, so without this test the loop would go on
            // after the failure.
            if (HasFatalFailure()) return;
            ++(ok ? clean : dirty);
        }
        // The inputs must reach both sides of every decoder.
        EXPECT_GT(clean, 300) << enc->name;
        // Only the 600 probing and damaged inputs can be dirty, and more than a third of them must
        // be.
        EXPECT_GT(dirty, 200) << enc->name;
    }
}

// Valid text built from the tables reads back as the characters it was built from, whatever
// the strategy, with no flag.
TEST(cjk_decode_property_test, valid_text_reads_back) {
    const uint32_t seed = test_seed();
    std::printf("seed %u (set MOJISIFT_TEST_SEED to replay)\n", seed);
    // The other seed gives this test a different series of texts from the test above.
    input_maker maker(seed + 1);
    for (const charconv_encoding* enc : all) {
        for (int i = 0; i < 400; ++i) {
            std::string want;
            const std::string in = maker.valid(enc->kind, &want);
            // Strict is included here, as valid text must decode under it as well.
            const int32_t s = static_cast<int32_t>(maker.pick(18));
            decode_result r = decode_exact(enc, in, roomy(in), s);
            ASSERT_EQ(r.text, std::optional(want)) << enc->name << " input " << to_hex(in) << " strategy " << s;
            ASSERT_EQ(r.flag, 0) << enc->name << " input " << to_hex(in);
        }
    }
}
