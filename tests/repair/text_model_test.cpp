// The model of real text: the scorer against a plain reference over the same tables, and the
// languages it tells apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "text_model.h"
#include "text_model_layout.h"

extern "C" const uint8_t text_model_blob[];

namespace {

namespace L = text_model_layout;

// The tables read field by field from the file, and every cost worked out the long way.
struct Reference {
    std::vector<L::ModelRow> models;
    std::vector<uint16_t> bmp;
    std::vector<L::AstralSymbol> astral;
    std::vector<L::AstralRange> ranges;
    std::vector<uint8_t> script, pooled, member, form, letter_case;
    std::vector<uint16_t> fold;
    std::map<uint64_t, int> stored;  // (model, a, b) -> cost

    template <typename T>
    void take(const uint8_t*& p, std::vector<T>& v, size_t n) {
        v.resize(n);
        std::memcpy(v.data(), p, n * sizeof(T));
        p += n * sizeof(T);
    }

    Reference() {
        const uint8_t* p = text_model_blob + 40;
        take(p, models, L::MODELS);
        take(p, bmp, 0x10000);
        take(p, astral, L::ASTRAL_SYMBOLS);
        take(p, ranges, L::ASTRAL_RANGES);
        take(p, script, L::SYMBOLS);
        take(p, pooled, L::SYMBOLS);
        take(p, member, L::SYMBOLS);
        take(p, form, L::SYMBOLS);
        take(p, letter_case, L::SYMBOLS);
        while ((p - text_model_blob) % 2) p++;
        take(p, fold, L::SYMBOLS);
        while ((p - text_model_blob) % 4) p++;
        std::vector<uint32_t> first, start;
        std::vector<uint16_t> second;
        std::vector<uint8_t> model, cost;
        take(p, first, L::SYMBOLS + 2);
        take(p, start, L::PAIRS + 1);
        take(p, second, L::PAIRS);
        take(p, model, L::ENTRIES);
        take(p, cost, L::ENTRIES);
        for (uint32_t a = 0; a <= L::SYMBOLS; a++)
            for (uint32_t k = first[a]; k < first[a + 1]; k++)
                for (uint32_t e = start[k]; e < start[k + 1]; e++)
                    stored[key(model[e], a == L::SYMBOLS ? L::UNIGRAM_KEY : a, second[k])] = cost[e];
    }

    static uint64_t key(uint32_t m, uint32_t a, uint32_t b) {
        return uint64_t(m) << 32 | uint64_t(a) << 16 | b;
    }

    int find(uint32_t m, uint32_t a, uint32_t b) const {
        const auto at = stored.find(key(m, a, b));
        return at == stored.end() ? -1 : at->second;
    }

    uint16_t symbol(uint32_t cp) const {
        if (cp < 0x10000) return bmp[cp];
        for (const auto& s : astral)
            if (s.cp == cp) return s.id;
        for (const auto& r : ranges)
            if (r.first <= cp && cp <= r.last) return r.id;
        return uint16_t(L::BAD_SYMBOL);
    }

    // The program's one rule for UTF-8: a broken structure (a stray byte, a sequence cut short)
    // is one bad byte; a whole sequence that is overlong, a surrogate or past U+10FFFF is one
    // bad symbol for all its bytes.
    std::vector<uint16_t> symbols(const std::string& text) const {
        std::vector<uint16_t> out{0};
        uint32_t last = 0;  // the last character outside ASCII, and how many times in a row
        int run = 0;
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3
                             : (c & 0xF8) == 0xF0 ? 4 : 0;
            bool whole = n > 0 && i + n <= text.size();
            uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
            for (size_t k = 1; whole && k < n; k++) {
                const unsigned char d = static_cast<unsigned char>(text[i + k]);
                whole = (d & 0xC0) == 0x80;
                cp = cp << 6 | (d & 0x3F);
            }
            if (!whole) {
                out.push_back(uint16_t(L::BAD_SYMBOL));
                i += 1;
                last = 0;
                continue;
            }
            const uint32_t least = n == 1 ? 0 : n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
            const bool bad = cp < least || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF;
            i += n;
            // A character outside ASCII counts twice however many times it comes in a row.
            run = !bad && n > 1 && cp == last ? run + 1 : 1;
            last = !bad && n > 1 ? cp : 0;
            if (run > 2) continue;
            out.push_back(bad ? uint16_t(L::BAD_SYMBOL) : symbol(cp));
        }
        out.push_back(0);
        return out;
    }

    // A model's prior: a bit (TEXT_MODEL_UNIT) for each halving of its text from the largest.
    int64_t prior(uint32_t m) const {
        uint32_t most = 1;
        for (const L::ModelRow& row : models) most = std::max(most, row.symbols);
        return std::lround(double(TEXT_MODEL_UNIT) *
                           std::log2(double(most) / std::max(1u, models[m].symbols)));
    }

    bool ascii(uint32_t symbol) const {
        if (symbol == 0) return true;
        for (uint32_t cp = 0; cp < 0x80; cp++)
            if (bmp[cp] == symbol && symbol != L::BAD_SYMBOL) return true;
        return false;
    }

    // Pairs of two ASCII symbols go to the shared model, unless the text is priced in full.
    int64_t cost(uint32_t model, const std::vector<uint16_t>& s, bool full = false) const {
        uint32_t shared = 0;
        while (std::strcmp(models[shared].name, L::ASCII_MODEL) != 0) shared++;
        int64_t total = 0;
        for (size_t i = 1; i < s.size(); i++) {
            const uint32_t a = s[i - 1], b = s[i];
            const uint32_t m = !full && ascii(a) && ascii(b) ? shared : model;
            if (b == L::BAD_SYMBOL) {
                total += TEXT_MODEL_BAD_COST;
                continue;
            }
            // The folded model looks up the letters without their diacritics, and charges the
            // form of the second.
            const bool folded = m == L::FOLDED_MODEL;
            const uint32_t fa = folded && a != L::BAD_SYMBOL ? fold[a] : a;
            const uint32_t fb = folded ? fold[b] : b;
            int c = a == L::BAD_SYMBOL ? -1 : find(m, fa, fb);
            if (c < 0) {
                int back = a == L::BAD_SYMBOL ? -1 : find(m, fa, L::BACKOFF_KEY);
                int uni = find(m, L::UNIGRAM_KEY, fb);
                c = (back < 0 ? 0 : back) + (uni < 0 ? models[m].unseen + pooled[fb] : uni);
            }
            c = std::min(c, int(L::SWITCH_COST) + pooled[fb]) + (folded ? form[b] : 0);
            // Letters of two scripts side by side, unless both scripts meet in ordinary words.
            const uint32_t sa = script[a], sb = script[b];
            const bool mixed = sa != sb && sa < L::SCRIPT_COMMON && sb < L::SCRIPT_COMMON &&
                               !((L::SCRIPTS_THAT_MIX >> sa) & 1 && (L::SCRIPTS_THAT_MIX >> sb) & 1);
            // A lowercase letter, then an uppercase one, not both ASCII.
            const bool switched = letter_case[a] == 1 && letter_case[b] == 2 && !(ascii(a) && ascii(b));
            total += c + member[b] + (mixed ? TEXT_MODEL_MIXED_SCRIPT_COST : 0) +
                     (switched ? TEXT_MODEL_CASE_SWITCH_COST : 0);
        }
        return total;
    }
};

const Reference& reference() {
    static const Reference* r = [] {
        text_model_init();
        return new Reference();
    }();
    return *r;
}

int32_t model_named(const char* name) {
    for (int32_t m = 0; m < text_model_count(); m++)
        if (std::strcmp(text_model_name(m), name) == 0) return m;
    return -1;
}

std::vector<uint16_t> fast_symbols(const std::string& s) {
    std::vector<uint16_t> out(s.size() + 2);
    out.resize(size_t(text_model_symbols(reinterpret_cast<const uint8_t*>(s.data()),
                                         int32_t(s.size()), out.data())));
    return out;
}

}  // namespace

// Random text from a mix of ASCII, letters of several scripts, symbols, ideographs, emoji,
// controls and broken sequences: symbols and costs under every model as the reference has them.
TEST(text_model_test, scorer_agrees_with_the_reference) {
    const Reference& ref = reference();
    const unsigned seed = unsigned(std::getenv("MODEL_SEED") ? std::atoi(std::getenv("MODEL_SEED")) : 2026);
    std::mt19937 rng(seed);
    const std::vector<std::string> pieces = {
        "a", "e", "th", "T", " ", "Ã", "É", "1", ".", ",", "é", "ß", "ł", "ő", "д", "Ж", "ы", "α", "ש", "ع",
        "ก", "क", "ա", "中", "文", "の", "カ", "한", "€", "—", "“", "├", "😀", "\xF0\x9F\x87\xA9",
        "\xEE\x80\x80", "\xC2\x85", "\x01", "\xEF\xBF\xBD", "\xC3", "\xE2\x82", "\xFF", "\xED\xA0\x80"};
    for (int i = 0; i < 300; i++) {
        std::string text;
        for (int k = int(rng() % 24); k > 0; k--) text += pieces[rng() % pieces.size()];
        const std::vector<uint16_t> want = ref.symbols(text), got = fast_symbols(text);
        ASSERT_EQ(got, want) << "seed " << seed << ": " << text;
        for (int32_t m = 0; m < text_model_count(); m += 1 + int32_t(rng() % 7))
            ASSERT_EQ(text_model_cost(m, got.data(), int32_t(got.size()), TEXT_MODEL_UNBOUNDED),
                      ref.cost(uint32_t(m), want))
                << "seed " << seed << ", model " << text_model_name(m) << ": " << text;
        // The best of its models, all priced at once: the cheapest with its prior (the lower
        // number on a tie), and no model at all when the bound is below it.
        const ModelList list = text_model_candidates(text_model_main_script(got.data(), int32_t(got.size())));
        int64_t least = INT64_MAX;
        int32_t chosen = -1;
        for (int32_t k = 0; k < list.count; k++) {
            const int64_t c = ref.cost(list.models[k], want) + ref.prior(list.models[k]);
            if (c < least || (c == least && list.models[k] < chosen)) {
                least = c;
                chosen = list.models[k];
            }
        }
        const ModelScore best = text_model_best(got.data(), int32_t(got.size()), TEXT_MODEL_UNBOUNDED);
        ASSERT_EQ(best.cost, least) << "seed " << seed << ": " << text;
        ASSERT_EQ(best.model, chosen) << "seed " << seed << ": " << text;
        ASSERT_EQ(text_model_best(got.data(), int32_t(got.size()), int32_t(least)).model, chosen);
        const ModelScore over = text_model_best(got.data(), int32_t(got.size()), int32_t(least) - 1);
        ASSERT_EQ(over.model, -1) << "seed " << seed << ": " << text;
        ASSERT_GT(over.cost, least - 1);
        // A text priced from a base of as many symbols, through the pairs where they differ.
        text_model_set_base(got.data(), int32_t(got.size()));
        std::vector<uint16_t> near = got;
        const std::vector<uint16_t> others = fast_symbols("é1 ßд中\x01😀");
        for (int k = int(rng() % 3); k >= 0 && near.size() > 2; k--)
            near[1 + rng() % (near.size() - 2)] = others[1 + rng() % (others.size() - 2)];
        // ... and through one stretch replaced by a longer or a shorter one, or several
        // stretches apart (a mend takes a few sequences along the line).
        std::vector<uint16_t> grown = got, shrunk = got, mended = got;
        const size_t at = 1 + rng() % (got.size() - 1);
        grown.insert(grown.begin() + std::ptrdiff_t(at), others.begin() + 1, others.begin() + 1 + rng() % 3);
        if (got.size() > 3) shrunk.erase(shrunk.begin() + std::ptrdiff_t(1 + rng() % (got.size() - 2)));
        for (int k = int(rng() % 4); k >= 0 && mended.size() > 3; k--) {
            const size_t from = 1 + rng() % (mended.size() - 2);
            const size_t taken = std::min<size_t>(1 + rng() % 3, mended.size() - 1 - from);
            mended.erase(mended.begin() + std::ptrdiff_t(from),
                         mended.begin() + std::ptrdiff_t(from + taken));
            mended.insert(mended.begin() + std::ptrdiff_t(from), others[1 + rng() % (others.size() - 2)]);
        }
        for (const std::vector<uint16_t>* v : {&near, &grown, &shrunk, &mended}) {
            const ModelList near_list = text_model_candidates(text_model_main_script(v->data(), int32_t(v->size())));
            int64_t near_least = INT64_MAX;
            for (int32_t k = 0; k < near_list.count; k++)
                near_least = std::min(near_least, ref.cost(near_list.models[k], *v) +
                                                      ref.prior(near_list.models[k]));
            ASSERT_EQ(text_model_best(v->data(), int32_t(v->size()), TEXT_MODEL_UNBOUNDED).cost, near_least)
                << "seed " << seed << ": near " << text;
        }
        // Priced in full: the text (the base) under the best of all models, and the texts near
        // it under the best of a few.
        int64_t full_least = INT64_MAX;
        for (int32_t m = 0; m < text_model_count(); m++)
            full_least = std::min(full_least, ref.cost(uint32_t(m), want, true) + ref.prior(uint32_t(m)));
        ASSERT_EQ(text_model_full_set_base(got.data(), int32_t(got.size())).cost, full_least)
            << "seed " << seed << ": " << text;
        std::vector<uint16_t> few;
        for (int32_t k = 0; k < 4; k++) few.push_back(uint16_t(rng() % uint32_t(text_model_count())));
        for (const std::vector<uint16_t>* v : {&near, &grown, &shrunk}) {
            int64_t few_least = INT64_MAX;
            for (const uint16_t m : few)
                few_least = std::min(few_least, ref.cost(m, *v, true) + ref.prior(m));
            ASSERT_EQ(text_model_full_best_among(v->data(), int32_t(v->size()), few.data(),
                                                 int32_t(few.size()))
                          .cost,
                      few_least)
                << "seed " << seed << ": in full, near " << text;
        }
        // The same near text given as its changes to the base: priced through the pairs they
        // touch, as a whole or in full; the most the changes take off under any of a few models
        // in full; and the near text priced from nothing, given up past a bound.
        std::vector<SymbolChange> changes;
        for (size_t k = 1; k + 1 < near.size(); k++)
            if (near[k] != got[k]) changes.push_back({int32_t(k), near[k]});
        int64_t shared_least = INT64_MAX, full_few_least = INT64_MAX, most_gain = INT64_MIN;
        for (const uint16_t m : few) {
            shared_least = std::min(shared_least, ref.cost(m, near) + ref.prior(m));
            full_few_least = std::min(full_few_least, ref.cost(m, near, true) + ref.prior(m));
            most_gain = std::max(most_gain, ref.cost(m, want, true) - ref.cost(m, near, true));
        }
        const int32_t nc = int32_t(changes.size());
        ASSERT_EQ(text_model_full_changed_best_among(changes.data(), nc, few.data(), 4).cost,
                  full_few_least)
            << "seed " << seed << ": changes in full " << text;
        // A long list of models (whole rows of costs added and taken away, not model by model).
        const ModelList many = text_model_candidates(text_model_script_common());
        int64_t many_least = INT64_MAX, many_gain = INT64_MIN;
        for (int32_t k = 0; k < many.count; k++) {
            const uint32_t m = many.models[k];
            many_least = std::min(many_least, ref.cost(m, near, true) + ref.prior(m));
            many_gain = std::max(many_gain, ref.cost(m, want, true) - ref.cost(m, near, true));
        }
        ASSERT_GT(many.count, 24);
        int64_t many_shared_least = INT64_MAX;
        for (int32_t k = 0; k < many.count; k++)
            many_shared_least = std::min(many_shared_least, ref.cost(many.models[k], near) +
                                                                ref.prior(many.models[k]));
        ASSERT_EQ(text_model_full_changed_best_among(changes.data(), nc, many.models, many.count).cost,
                  many_least)
            << "seed " << seed << ": changes in full, many models " << text;
        if (!changes.empty()) {
            ASSERT_EQ(text_model_full_change_gain(changes.data(), nc, many.models, many.count), many_gain)
                << "seed " << seed << ": gain of the changes, many models " << text;
        }
        if (!changes.empty()) {
            ASSERT_EQ(text_model_full_change_gain(changes.data(), nc, few.data(), 4), most_gain)
                << "seed " << seed << ": gain of the changes " << text;
        }
        text_model_set_base(got.data(), int32_t(got.size()));
        ASSERT_EQ(text_model_changed_best_among(changes.data(), nc, few.data(), 4).cost, shared_least)
            << "seed " << seed << ": changes " << text;
        ASSERT_EQ(text_model_changed_best_among(changes.data(), nc, many.models, many.count).cost,
                  many_shared_least)
            << "seed " << seed << ": changes, many models " << text;
        ASSERT_EQ(text_model_changed_main_script(changes.data(), nc),
                  text_model_main_script(near.data(), int32_t(near.size())));
        const ModelScore within = text_model_best_within(near.data(), int32_t(near.size()),
                                                         int32_t(shared_least), few.data(), 4);
        ASSERT_EQ(within.cost, shared_least) << "seed " << seed << ": within " << text;
        ASSERT_EQ(text_model_best_within(near.data(), int32_t(near.size()),
                                         int32_t(shared_least) - 1, few.data(), 4)
                      .model,
                  -1)
            << "seed " << seed << ": past the bound " << text;
    }
}

// Real sentences fit their own language's model (or its script's background) best, and a
// sentence of one script is far dearer under a model of another.
TEST(text_model_test, tells_languages_and_scripts_apart) {
    reference();
    const struct {
        const char* lang;
        std::string text;
    } cases[] = {
        {"de", "Die Bäume im großen Garten blühen schön im Frühling."},
        {"fr", "Où est la bibliothèque ? Elle se trouve à côté de l'église."},
        {"pl", "Wczoraj byłem w sklepie i kupiłem świeży chleb."},
        {"cs", "Děkuji vám za vaši pomoc a trpělivost."},
        {"ru", "Москва является столицей России."},
        {"el", "Η Αθήνα είναι η πρωτεύουσα της Ελλάδας."},
        {"ja", "日本語のテキストを読むのは楽しいです。"},
        {"ko", "안녕하세요, 오늘 날씨가 좋네요."},
        {"he", "שלום, מה שלומך היום?"},
        {"hy", "Բարև, ինչպես եք այսօր:"},
    };
    for (const auto& c : cases) {
        const std::vector<uint16_t> s = fast_symbols(c.text);
        const ModelScore best = text_model_best(s.data(), int32_t(s.size()), TEXT_MODEL_UNBOUNDED);
        ASSERT_GE(best.model, 0) << c.text;
        const int32_t own = model_named(c.lang);
        ASSERT_GE(own, 0) << c.lang;
        const int32_t own_cost = text_model_cost(own, s.data(), int32_t(s.size()), TEXT_MODEL_UNBOUNDED);
        // Its own language is the best model or within a bit per word of it.
        EXPECT_LE(own_cost, best.cost + 8 * TEXT_MODEL_UNIT) << c.lang << " lost to " << text_model_name(best.model);
        const int32_t english = text_model_cost(model_named("en"), s.data(), int32_t(s.size()),
                                                TEXT_MODEL_UNBOUNDED);
        if (std::strcmp(c.lang, "fr") != 0 && std::strcmp(c.lang, "de") != 0) {
            EXPECT_GT(english, own_cost + 4 * TEXT_MODEL_UNIT * int32_t(s.size() / 4)) << c.lang;
        }
    }
}

// The folded model reads a letter's forms alike: a line costs the same with "ë" as with "ė" or
// "é", so a language no model knows, which writes some such letter often, is not taken for
// garbled text of a language that writes another form of it.
TEST(text_model_test, folded_model_reads_forms_of_a_letter_alike) {
    reference();
    ASSERT_LT(L::FOLDED_MODEL, L::MODELS);
    const int32_t folded = int32_t(L::FOLDED_MODEL);
    auto cost = [&](const std::string& text) {
        const std::vector<uint16_t> s = fast_symbols(text);
        return text_model_cost(folded, s.data(), int32_t(s.size()), TEXT_MODEL_UNBOUNDED);
    };
    EXPECT_EQ(cost("Vlerë në listë"), cost("Vlerė nė listė"));
    EXPECT_EQ(cost("Vlerë në listë"), cost("Vleré né listé"));
    EXPECT_EQ(cost("Đô-la"), cost("Ďô-la"));  // a stroke and a caron: forms of D both
    // Other letters are not forms of one another.
    EXPECT_NE(cost("Vlerë në listë"), cost("Vlerä nä listä"));
    // What Windows-1252 shows for UTF-8's lead bytes stays a symbol of its own: a lost
    // no-break space ("verrÃ utilizzato") is not read as a form of A (Ä and Å are).
    EXPECT_EQ(cost("verrÄ utilizzato"), cost("verrÅ utilizzato"));
    EXPECT_NE(cost("verrÃ utilizzato"), cost("verrÄ utilizzato"));
    EXPECT_NE(cost("verrÂ utilizzato"), cost("verrÄ utilizzato"));
    // Plain Latin text fits its own language better than the folded model.
    const std::vector<uint16_t> de = fast_symbols("Die Bäume im großen Garten blühen schön im Frühling.");
    EXPECT_LT(text_model_cost(model_named("de"), de.data(), int32_t(de.size()), TEXT_MODEL_UNBOUNDED),
              text_model_cost(folded, de.data(), int32_t(de.size()), TEXT_MODEL_UNBOUNDED));
}
