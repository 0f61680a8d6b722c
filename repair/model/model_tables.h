// The model's tables as the scorer reads them, and the cost of one pair under one model: shared by
// the tables' set-up (text_model.cpp) and the pricing of whole texts (text_model_pricing.cpp).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "text_model.h"
#include "text_model_layout.h"

namespace text_model_tables {

namespace L = text_model_layout;

struct Tables {
    const L::ModelRow* models;
    const uint16_t* bmp;
    const L::AstralSymbol* astral;
    const L::AstralRange* ranges;
    const uint8_t* script;
    const uint8_t* pooled;
    const uint8_t* member;
    const uint8_t* form;    // form cost of each symbol under the folded model
    const uint8_t* letter_case;  // 1 a lowercase letter, 2 an uppercase one, 0 any other symbol
    const uint16_t* fold;   // folded symbol of each symbol
    const uint32_t* first_pair;   // by first symbol (the unigram pairs at SYMBOLS)
    const uint32_t* entry_start;  // by pair
    const uint16_t* second;       // by pair
    const uint8_t* entry_model;
    const uint8_t* entry_cost;
    // Symbols of the ASCII characters and the line boundary: a pair of two of them is priced by
    // one shared model, whatever the language, so the ASCII that a line and its repairs share
    // (commands, addresses, numbers) never decides which of them reads better.
    std::vector<uint8_t> ascii;
    int32_t ascii_model = -1;
    // The shared model's cost of each pair of ASCII symbols, by their small numbers.
    std::vector<uint8_t> ascii_number;  // by symbol
    int32_t ascii_count = 0;
    std::vector<int16_t> ascii_cost;    // ascii_count x ascii_count
    uint16_t unseen[(L::MODELS + 15) / 16 * 16] = {};  // each model's, in a row
    // Models by the main script of a text; a text with no letters (Common) takes every model
    // but the folded one.
    std::vector<uint16_t> by_script[64];
    // The same, with the folded model for Latin text and text with no letters: a line as it
    // stands may be in a language none of the models knows.
    std::vector<uint16_t> as_is[64];
    int32_t prior[L::MODELS];  // text_model_prior of each model
    // The pair (UNIGRAM_KEY, b) of each symbol b, or NO_PAIR.
    std::vector<uint32_t> unigram_pair;
    // The least a pair can cost under any model but the folded one, for a quick bound on a
    // text's cost: of each stored pair (the first symbol's pairs, the unigram ones aside), and
    // of a pair no model stored, by its second symbol (plus the cost of two scripts side by
    // side, which depends on both).
    std::vector<uint16_t> least_stored;  // by pair
    std::vector<uint16_t> least_unstored;  // by symbol
};
inline constexpr uint32_t NO_PAIR = 0xFFFFFFFFu;
extern Tables T;
extern bool Avx2;  // the processor has AVX2: the row loops' build for it is used

// The first symbol under which the pairs (a, b) are filed.
inline constexpr uint32_t UNIGRAM_ROW = L::SYMBOLS;

// The entries of the pair (a, b), by model: [*begin, *end), empty when no model stores it.
struct Entries {
    uint32_t begin, end;
};
inline Entries pair_entries(uint32_t a, uint32_t b) {
    const uint16_t* lo = T.second + T.first_pair[a];
    const uint16_t* hi = T.second + T.first_pair[a + 1];
    const uint16_t* at = std::lower_bound(lo, hi, uint16_t(b));
    if (at == hi || *at != b) return {0, 0};
    const size_t p = size_t(at - T.second);
    return {T.entry_start[p], T.entry_start[p + 1]};
}

// The unigram entries of b, found once for each symbol at start-up.
inline Entries unigram_entries(uint32_t b) {
    const uint32_t p = T.unigram_pair[b];
    return p == NO_PAIR ? Entries{0, 0} : Entries{T.entry_start[p], T.entry_start[p + 1]};
}

// The back-off entries of a: its pair with BACKOFF_KEY, the last of its pairs when it has one.
inline Entries backoff_entries(uint32_t a) {
    const uint32_t end = T.first_pair[a + 1];
    if (end == T.first_pair[a] || T.second[end - 1] != L::BACKOFF_KEY) return {0, 0};
    return {T.entry_start[end - 1], T.entry_start[end]};
}

// The cost the model stores for the pair, or -1.
inline int32_t lookup(uint32_t model, uint32_t a, uint32_t b) {
    const Entries e = a == L::UNIGRAM_KEY   ? unigram_entries(b)
                      : b == L::BACKOFF_KEY ? backoff_entries(a)
                                            : pair_entries(a, b);
    const uint8_t* first = T.entry_model + e.begin;
    const uint8_t* last = T.entry_model + e.end;
    const uint8_t* at = std::lower_bound(first, last, uint8_t(model));
    return at != last && *at == model ? T.entry_cost[at - T.entry_model] : -1;
}

uint16_t astral_symbol(uint32_t cp);

// Letters of two scripts side by side, unless both scripts meet in ordinary words.
inline bool mixed_scripts(uint32_t a, uint32_t b) {
    const uint32_t sa = T.script[a], sb = T.script[b];
    if (sa == sb || sa >= L::SCRIPT_COMMON || sb >= L::SCRIPT_COMMON) return false;
    return ((L::SCRIPTS_THAT_MIX >> sa) & (L::SCRIPTS_THAT_MIX >> sb) & 1) == 0;
}

// A lowercase letter then an uppercase one, one of them not ASCII: inside a word, which clean
// text almost never does outside names written in camel case, and UTF-8 read in a wrong page
// does all the time ("cafÃ©", "primÃria").
inline bool case_switch(uint32_t a, uint32_t b) {
    return T.letter_case[a] == 1 && T.letter_case[b] == 2 && !(T.ascii[a] & T.ascii[b]);
}

// What the two symbols side by side cost on top of any model's figure: mixed scripts, a switch
// of case.
inline int32_t pair_penalty(uint32_t a, uint32_t b) {
    return (mixed_scripts(a, b) ? TEXT_MODEL_MIXED_SCRIPT_COST : 0) +
           (case_switch(a, b) ? TEXT_MODEL_CASE_SWITCH_COST : 0);
}

// What a pair costs on top of the model's own figure: the second symbol's membership cost, and
// the pair's penalty.
inline int32_t pair_extra(uint32_t a, uint32_t b) { return T.member[b] + pair_penalty(a, b); }

// The cost of the pair (a, b) under model m. The folded model prices the pair of the symbols'
// folded forms, and the form of the second.
inline int32_t pair_cost(uint32_t m, uint32_t a, uint32_t b) {
    if (b == L::BAD_SYMBOL) return TEXT_MODEL_BAD_COST;
    const bool folded = m == L::FOLDED_MODEL;
    const uint32_t fa = folded && a != L::BAD_SYMBOL ? T.fold[a] : a;
    const uint32_t fb = folded ? T.fold[b] : b;
    int32_t c = a == L::BAD_SYMBOL ? -1 : lookup(m, fa, fb);
    if (c < 0) {
        int32_t back = a == L::BAD_SYMBOL ? 0 : lookup(m, fa, L::BACKOFF_KEY);
        int32_t uni = lookup(m, L::UNIGRAM_KEY, fb);
        if (uni < 0) uni = T.models[m].unseen + T.pooled[fb];
        c = (back < 0 ? 0 : back) + uni;
    }
    // A word of another language: the pooled cost of the symbol after a switch.
    const int32_t other = int32_t(L::SWITCH_COST) + T.pooled[fb];
    return (c < other ? c : other) + (folded ? T.form[b] : 0) + pair_extra(a, b);
}

// A pair of two ASCII symbols, under the shared model.
inline int32_t ascii_pair_cost(uint32_t a, uint32_t b) {
    return T.ascii_cost[size_t(T.ascii_number[a]) * size_t(T.ascii_count) + T.ascii_number[b]];
}

// The pairs of two ASCII symbols, under the shared model.
int32_t ascii_pairs_cost(const uint16_t* sym, int32_t count);

// Never more than what the pair (a, b) costs under any model but the folded one.
inline int32_t least_pair_cost(uint32_t a, uint32_t b) {
    if (b == L::BAD_SYMBOL) return TEXT_MODEL_BAD_COST;
    const int32_t extra = pair_penalty(a, b);
    if (a == L::BAD_SYMBOL) return T.least_unstored[b] + extra;
    const uint16_t* lo = T.second + T.first_pair[a];
    const uint16_t* hi = T.second + T.first_pair[a + 1];
    const uint16_t* at = std::lower_bound(lo, hi, uint16_t(b));
    return (at != hi && *at == b ? T.least_stored[size_t(at - T.second)] : T.least_unstored[b]) +
           extra;
}

// The script most letters are of, by their tally per script (Common when there are none).
int32_t main_of_tally(const int32_t* tally);

}  // namespace text_model_tables
