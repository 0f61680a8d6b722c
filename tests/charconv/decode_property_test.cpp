// Randomized properties of charconv_decode over every registry encoding of kinds 0 to 9 and every
// decode strategy: bounds, well-formed output, the flag, and agreement between strategies.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "decode_test_util.h"
#include "registry.h"

using namespace decode_test;

namespace {

uint32_t test_seed() {
    uint32_t seed = 8675309;
    if (const char* env = std::getenv("MOJISIFT_TEST_SEED")) seed = static_cast<uint32_t>(std::strtoul(env, nullptr, 10));
    return seed;
}

bool is_utf16(int32_t kind) { return kind >= CHARCONV_UTF16 && kind <= CHARCONV_UTF16LE; }
bool is_utf32(int32_t kind) { return kind >= CHARCONV_UTF32 && kind <= CHARCONV_UTF32LE; }

// Length of every reply of `strategy` for the unit form of `kind`, or -1 where it varies with
// the unit (the fallbacks, caret notation and the decimal forms of the byte form).
int fixed_reply_length(int32_t kind, int32_t strategy) {
    if (strategy == 1) return 3;
    if (strategy == 2 || strategy == 3) return 1;
    if (strategy == 4) return 0;
    if (is_utf16(kind)) return strategy == 7 || strategy == 8 || strategy == 14 ? 6 : 3;
    if (is_utf32(kind)) return strategy == 14 ? 10 : 3;
    switch (strategy) {
        case 8: return 3;
        case 7: case 9: case 10: case 11: case 12: case 17: return 4;
        case 14: return 6;
        default: return -1;
    }
}

// Random input for an encoding: raw bytes, bytes from a set that probes its decoder, or valid
// text in the encoding, the last two sometimes damaged.
class input_maker {
public:
    explicit input_maker(uint32_t seed) : rng_(seed) {}

    std::string make(int32_t kind) {
        std::string s;
        switch (rng_() % 3) {
            case 0: s = raw(); break;
            case 1: s = from_set(kind); break;
            default: s = valid_text(kind); break;
        }
        if (!s.empty() && rng_() % 3 == 0) damage(s);
        return s;
    }

    uint32_t pick(uint32_t n) { return rng_() % n; }

private:
    std::string raw() {
        std::string s(rng_() % 24, '\0');
        for (char& c : s) c = static_cast<char>(rng_());
        return s;
    }

    std::string from_set(int32_t kind) {
        static const std::string utf8_set = h("41 00 7f 80 8f 90 9f a0 af b0 bf c0 c2 df e0 ed ef f0 f4 f5 ff");
        static const std::string utf7_set = std::string("+-AZaz09/=.! ~\\") + h("80 ff 00");
        static const std::string wide_set = h("00 00 00 41 d8 dc df fe ff 10 11");
        const std::string& set = kind == CHARCONV_UTF7 ? utf7_set
                               : kind == CHARCONV_UTF8 || kind == CHARCONV_CESU8 ? utf8_set
                               : kind == CHARCONV_SINGLE_BYTE ? utf8_set : wide_set;
        std::string s(rng_() % 24, '\0');
        for (char& c : s) c = set[rng_() % set.size()];
        return s;
    }

    uint32_t random_code_point() {
        switch (rng_() % 4) {
            case 0: return rng_() % 0x80;
            case 1: return rng_() % 0x800;
            case 2: { uint32_t cp = rng_() % 0x10000; return cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFE : cp; }
            default: return 0x10000 + rng_() % 0x100000;
        }
    }

    static void put_utf8(std::string& s, uint32_t cp) {
        uint8_t buf[4];
        s.append(reinterpret_cast<char*>(buf), static_cast<size_t>(charconv_utf8_encode(cp, buf)));
    }

    static void put_units(std::string& s, uint32_t cp, bool big, int width) {
        auto put = [&](uint32_t v) {
            for (int i = 0; i < width; ++i) {
                int shift = big ? 8 * (width - 1 - i) : 8 * i;
                s += static_cast<char>((v >> shift) & 0xFF);
            }
        };
        if (width == 2 && cp >= 0x10000) {
            put(0xD800 + ((cp - 0x10000) >> 10));
            put(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            put(cp);
        }
    }

    std::string valid_text(int32_t kind) {
        std::string s;
        int n = static_cast<int>(rng_() % 8);
        bool big = kind != CHARCONV_UTF16LE && kind != CHARCONV_UTF32LE;
        if (kind == CHARCONV_UTF16 || kind == CHARCONV_UTF32) {
            int mark = static_cast<int>(rng_() % 3);  // none, big-endian, little-endian
            big = mark != 2;
            if (mark) put_units(s, 0xFEFF, big, kind == CHARCONV_UTF16 ? 2 : 4);
        }
        std::vector<uint16_t> run;  // pending UTF-7 base64 run
        auto flush_run = [&]() {
            if (run.empty()) return;
            s += '+';
            uint32_t bits = 0;
            int count = 0;
            static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            for (uint16_t u : run) {
                bits = (bits << 16) | u;
                count += 16;
                while (count >= 6) {
                    count -= 6;
                    s += alphabet[(bits >> count) & 0x3F];
                }
                bits &= (1u << count) - 1;
            }
            if (count) s += alphabet[(bits << (6 - count)) & 0x3F];
            s += '-';
            run.clear();
        };
        for (int i = 0; i < n; ++i) {
            uint32_t cp = random_code_point();
            switch (kind) {
                case CHARCONV_SINGLE_BYTE: s += static_cast<char>(cp); break;
                case CHARCONV_UTF8: put_utf8(s, cp); break;
                case CHARCONV_CESU8:
                    if (cp >= 0x10000) {
                        put_utf8(s, 0xD800 + ((cp - 0x10000) >> 10));
                        put_utf8(s, 0xDC00 + ((cp - 0x10000) & 0x3FF));
                    } else {
                        put_utf8(s, cp);
                    }
                    break;
                case CHARCONV_UTF7:
                    if (cp < 0x80 && cp != '+' && rng_() % 2) {
                        flush_run();
                        s += static_cast<char>(cp);
                    } else if (cp >= 0x10000) {
                        run.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                        run.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
                    } else {
                        run.push_back(static_cast<uint16_t>(cp));
                    }
                    break;
                default: put_units(s, cp, big, is_utf16(kind) ? 2 : 4); break;
            }
        }
        flush_run();
        return s;
    }

    void damage(std::string& s) {
        static const std::string awkward = h("00 2b 2d 80 bf c0 d8 dc ed fe ff");
        switch (rng_() % 3) {
            case 0: s[rng_() % s.size()] = awkward[rng_() % awkward.size()]; break;
            case 1: s.resize(s.size() - 1 - rng_() % std::min<size_t>(s.size(), 3)); break;
            default: s.insert(s.begin() + static_cast<long>(rng_() % (s.size() + 1)), static_cast<char>(rng_())); break;
        }
    }

    std::mt19937 rng_;
};

// ASCII padding in the encoding's units, or empty where a prefix is not plain text there.
std::string pad_in(const charconv_encoding* enc, const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        switch (enc->kind) {
            case CHARCONV_SINGLE_BYTE:
                if (enc->to_unicode[static_cast<uint8_t>(c)] != static_cast<uint8_t>(c)) return "";
                out += c;
                break;
            case CHARCONV_UTF8: case CHARCONV_UTF7: case CHARCONV_CESU8: out += c; break;
            case CHARCONV_UTF16BE: out += '\0', out += c; break;
            case CHARCONV_UTF16LE: out += c, out += '\0'; break;
            case CHARCONV_UTF32BE: out += std::string(3, '\0'), out += c; break;
            case CHARCONV_UTF32LE: out += c, out += std::string(3, '\0'); break;
            default: return "";  // a byte order mark is only looked for at the start
        }
    }
    return out;
}

// Checks one input; *strict_ok tells whether it decoded under "strict" (no undecodable unit).
void check_input(const charconv_encoding* enc, const std::string& in, input_maker& maker, bool* strict_ok_out) {
    const int32_t kind = enc->kind;
    SCOPED_TRACE(std::string(enc->name) + " input " + to_hex(in));
    const int32_t room = roomy(in);
    decode_result results[18];
    for (int32_t s = 0; s < 18; ++s) {
        results[s] = decode_into(enc, in, room, s);
        const decode_result& r = results[s];
        ASSERT_TRUE(r.flag == 0 || r.flag == 1) << "strategy " << s << " flag " << r.flag;
        if (!r.text) {
            // With room to spare only "strict" may fail, and only after an undecodable unit.
            ASSERT_EQ(s, 0) << "strategy " << s << " gave no result";
            ASSERT_EQ(r.flag, 1) << "strict failed without setting the flag";
            continue;
        }
        ASSERT_TRUE(reference_valid_utf8(*r.text)) << "strategy " << s << " output " << to_hex(*r.text);
        // The output fits exactly into its own length, and not into one byte less.
        int32_t n = static_cast<int32_t>(r.text->size());
        decode_result exact = decode_into(enc, in, n, s);
        ASSERT_EQ(exact.text, r.text) << "strategy " << s << " exact fit";
        ASSERT_EQ(exact.flag, r.flag) << "strategy " << s << " exact fit";
        if (n > 0) {
            ASSERT_FALSE(decode_into(enc, in, n - 1, s).text.has_value()) << "strategy " << s << " one byte short";
        }
    }
    // The flag says whether irregular input was met, whatever the strategy.
    const int32_t flag = results[1].flag;
    for (int32_t s = 0; s < 18; ++s) ASSERT_EQ(results[s].flag, flag) << "strategy " << s;

    // Every strategy replaces the same units: "?" counts them, fixed-length replies scale with it.
    const size_t skipped = results[4].text->size();
    const size_t units = results[2].text->size() - skipped;
    for (int32_t s = 1; s < 18; ++s) {
        int len = fixed_reply_length(kind, s);
        if (len >= 0) {
            ASSERT_EQ(results[s].text->size(), skipped + units * static_cast<size_t>(len)) << "strategy " << s;
        }
    }
    const bool strict_ok = results[0].text.has_value();
    *strict_ok_out = strict_ok;
    ASSERT_EQ(strict_ok, units == 0) << "strict fails exactly when a unit went to the strategy";
    // Only UTF-7 runs and trailing UTF-32 bytes set the flag without any unit.
    const bool flag_without_unit_allowed = kind == CHARCONV_UTF7 || is_utf32(kind);
    ASSERT_EQ(flag, units > 0 || (flag_without_unit_allowed && flag) ? 1 : 0);

    // Numbers outside the table: byte-oriented decoders fail where strict fails, the UTF-16 and
    // UTF-32 decoders use U+FFFD.
    for (int32_t s : {18, 99, -1}) {
        decode_result r = decode_into(enc, in, room, s);
        if (strict_ok) {
            ASSERT_EQ(r.text, results[0].text) << "strategy " << s;
        } else if (is_utf16(kind) || is_utf32(kind)) {
            ASSERT_EQ(r.text, results[1].text) << "strategy " << s;
        } else {
            ASSERT_FALSE(r.text.has_value()) << "strategy " << s;
        }
        ASSERT_EQ(r.flag, flag) << "strategy " << s;
    }
    // Without undecodable units every strategy gives the same output.
    for (int32_t s = 1; s < 18 && strict_ok; ++s) ASSERT_EQ(results[s].text, results[0].text) << "strategy " << s;

    // ASCII padding in front changes nothing but the front.
    const std::string pad_text = "padding";
    int32_t s = static_cast<int32_t>(maker.pick(18));
    size_t k = 1 + maker.pick(static_cast<uint32_t>(pad_text.size()));
    std::string pad = pad_in(enc, pad_text.substr(0, k));
    if (!pad.empty()) {
        decode_result padded = decode_into(enc, pad + in, roomy(pad + in), s);
        std::optional<std::string> want = results[s].text ? std::optional(pad_text.substr(0, k) + *results[s].text) : std::nullopt;
        ASSERT_EQ(padded.text, want) << "strategy " << s << " behind " << k << " bytes of padding";
        ASSERT_EQ(padded.flag, flag) << "strategy " << s << " behind padding";
    }
}

}  // namespace

TEST(decode_property_test, random_inputs_for_every_encoding_and_strategy) {
    const uint32_t seed = test_seed();
    std::printf("seed %u (set MOJISIFT_TEST_SEED to replay)\n", seed);
    input_maker maker(seed);
    int checked = 0;
    int clean[CHARCONV_CESU8 + 1] = {}, dirty[CHARCONV_CESU8 + 1] = {};
    for (const EncodingEntry* e = encodings; e->descriptor.name; ++e) {
        const charconv_encoding* enc = &e->descriptor;
        if (enc->kind > CHARCONV_CESU8) continue;
        // The single-byte sets share one decoder: fewer rounds each, all 89 tables still seen.
        int rounds = enc->kind == CHARCONV_SINGLE_BYTE ? 60 : 1500;
        for (int i = 0; i < rounds; ++i) {
            bool strict_ok = false;
            check_input(enc, maker.make(enc->kind), maker, &strict_ok);
            if (HasFatalFailure()) return;
            ++checked;
            ++(strict_ok ? clean : dirty)[enc->kind];
        }
    }
    // The inputs must reach both sides of every decoder: clean ones and ones with undecodable units.
    for (int32_t kind = 0; kind <= CHARCONV_CESU8; ++kind) {
        EXPECT_GT(clean[kind], 150) << "kind " << kind;
        EXPECT_GT(dirty[kind], 150) << "kind " << kind;
    }
    EXPECT_GT(checked, 89 * 60) << "every encoding of kinds 0 to 9 should be in the registry";
}
