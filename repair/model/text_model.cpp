// The model's tables, read in place from the embedded file, and the bigram scorer.
#include "text_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charconv.h"
#include "utf8_inline.h"
#include "text_model_layout.h"

namespace L = text_model_layout;

extern "C" const uint8_t text_model_blob[];
extern "C" const uint8_t text_model_blob_end[];

namespace {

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
constexpr uint32_t NO_PAIR = 0xFFFFFFFFu;
Tables T;
bool Ready = false;
bool Avx2 = false;  // the processor has AVX2: the row loops' build for it is used

void ascii_pairs_setup();
void least_costs_setup();

// The first symbol under which the pairs (a, b) are filed.
constexpr uint32_t UNIGRAM_ROW = L::SYMBOLS;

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

uint16_t astral_symbol(uint32_t cp) {
    size_t lo = 0, hi = L::ASTRAL_SYMBOLS;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (T.astral[mid].cp < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo < L::ASTRAL_SYMBOLS && T.astral[lo].cp == cp) return T.astral[lo].id;
    lo = 0;
    hi = L::ASTRAL_RANGES;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (T.ranges[mid].last < cp) lo = mid + 1;
        else hi = mid;
    }
    if (lo < L::ASTRAL_RANGES && T.ranges[lo].first <= cp) return T.ranges[lo].id;
    return uint16_t(L::BAD_SYMBOL);
}

}  // namespace

int32_t text_model_script_latin() { return int32_t(L::SCRIPT_LATIN); }
int32_t text_model_script_common() { return int32_t(L::SCRIPT_COMMON); }
int32_t text_model_script_bad() { return int32_t(L::SCRIPT_BAD); }
bool text_model_script_double_byte(int32_t script) {
    return script == int32_t(L::SCRIPT_CJK) || script == int32_t(L::SCRIPT_HANGUL);
}

void text_model_init() {
    if (Ready) return;
    const uint8_t* p = text_model_blob;
    const size_t size = size_t(text_model_blob_end - text_model_blob);
    uint32_t head[10];
    if (size != L::BYTES) {
        std::fprintf(stderr, "text model: %zu bytes embedded, %llu expected\n", size,
                     static_cast<unsigned long long>(L::BYTES));
        std::abort();
    }
    std::memcpy(head, p, sizeof head);
    if (head[0] != L::MAGIC || head[1] != L::VERSION || head[2] != L::SYMBOLS ||
        head[3] != L::MODELS || head[6] != L::PAIRS || head[7] != L::ENTRIES ||
        head[8] != L::BAD_SYMBOL) {
        std::fputs("text model: the embedded file does not match its layout\n", stderr);
        std::abort();
    }
    p += sizeof head;
    T.models = reinterpret_cast<const L::ModelRow*>(p);
    p += sizeof(L::ModelRow) * L::MODELS;
    T.bmp = reinterpret_cast<const uint16_t*>(p);
    p += 2 * 0x10000;
    T.astral = reinterpret_cast<const L::AstralSymbol*>(p);
    p += sizeof(L::AstralSymbol) * L::ASTRAL_SYMBOLS;
    T.ranges = reinterpret_cast<const L::AstralRange*>(p);
    p += sizeof(L::AstralRange) * L::ASTRAL_RANGES;
    T.script = p;
    p += L::SYMBOLS;
    T.pooled = p;
    p += L::SYMBOLS;
    T.member = p;
    p += L::SYMBOLS;
    T.form = p;
    p += L::SYMBOLS;
    T.letter_case = p;
    p += L::SYMBOLS;
    while ((p - text_model_blob) % 2) p++;
    T.fold = reinterpret_cast<const uint16_t*>(p);
    p += 2 * L::SYMBOLS;
    while ((p - text_model_blob) % 4) p++;
    T.first_pair = reinterpret_cast<const uint32_t*>(p);
    p += 4 * (L::SYMBOLS + 2);
    T.entry_start = reinterpret_cast<const uint32_t*>(p);
    p += 4 * (L::PAIRS + 1);
    T.second = reinterpret_cast<const uint16_t*>(p);
    p += 2 * L::PAIRS;
    T.entry_model = p;
    p += L::ENTRIES;
    T.entry_cost = p;
    T.ascii.assign(L::SYMBOLS, 0);
    T.ascii[0] = 1;
    for (uint32_t cp = 0; cp < 0x80; cp++) T.ascii[T.bmp[cp]] = T.bmp[cp] != L::BAD_SYMBOL;
    for (uint32_t m = 0; m < L::MODELS; m++)
        if (std::strcmp(T.models[m].name, L::ASCII_MODEL) == 0) T.ascii_model = int32_t(m);
    if (T.ascii_model < 0) {
        std::fputs("text model: no model for ASCII pairs\n", stderr);
        std::abort();
    }
    T.unigram_pair.assign(L::SYMBOLS, NO_PAIR);
    for (uint32_t p = T.first_pair[UNIGRAM_ROW]; p < T.first_pair[UNIGRAM_ROW + 1]; p++)
        if (T.second[p] < L::SYMBOLS) T.unigram_pair[T.second[p]] = p;
    ascii_pairs_setup();
    least_costs_setup();
    for (uint32_t m = 0; m < L::MODELS; m++) T.unseen[m] = T.models[m].unseen;
    for (uint32_t m = 0; m < L::MODELS; m++) T.prior[m] = text_model_prior(int32_t(m));
    __builtin_cpu_init();
    Avx2 = __builtin_cpu_supports("avx2");
    for (uint32_t m = 0; m < L::MODELS; m++) {
        if (m == L::FOLDED_MODEL) continue;
        const L::ModelRow& row = T.models[m];
        for (uint32_t s = 0; s < 64; s++)
            if ((row.scripts >> s) & 1) T.by_script[s].push_back(uint16_t(m));
        T.by_script[L::SCRIPT_COMMON].push_back(uint16_t(m));
    }
    if (L::FOLDED_MODEL < L::MODELS)
        for (const uint32_t s : {L::SCRIPT_LATIN, L::SCRIPT_COMMON}) {
            T.as_is[s] = T.by_script[s];
            T.as_is[s].push_back(uint16_t(L::FOLDED_MODEL));
        }
    Ready = true;
}

int32_t text_model_count() { return int32_t(L::MODELS); }

int32_t text_model_prior(int32_t model) {
    uint32_t most = 1;
    for (uint32_t m = 0; m < L::MODELS; m++) most = std::max(most, T.models[m].symbols);
    const double halvings = std::log2(double(most) / std::max(1u, T.models[model].symbols));
    return int32_t(std::lround(double(TEXT_MODEL_UNIT) * halvings));
}

const char* text_model_name(int32_t model) { return T.models[model].name; }

int32_t text_model_symbols(const uint8_t* s, int32_t len, uint16_t* out) {
    int32_t n = 0;
    out[n++] = 0;
    int32_t i = 0;
    uint32_t last = 0, repeats = 0;  // the last non-ASCII character, and how often it came
    while (i < len) {
        if (s[i] < 0x80) {
            out[n++] = T.bmp[s[i]];
            i++;
            last = 0;
            continue;
        }
        int32_t used = 0;
        uint32_t cp = utf8_decode_fast(s + i, len - i, &used);
        if (cp == 0xFFFFFFFFu) {
            out[n++] = uint16_t(L::BAD_SYMBOL);
            i += used > 0 ? used : 1;
            last = 0;
            continue;
        }
        i += used;
        // A character repeated in a row (a rule of box lines, an emphatic "NÃÃÃÃO") counts
        // twice however long the run: its readings would otherwise gain or lose by the run's
        // length. ASCII and bad bytes count every time.
        repeats = cp == last ? repeats + 1 : 1;
        last = cp;
        if (repeats > 2) continue;
        out[n++] = cp < 0x10000 ? T.bmp[cp] : astral_symbol(cp);
    }
    out[n++] = 0;
    return n;
}

int32_t text_model_symbol_script(uint16_t symbol) { return T.script[symbol]; }

bool text_model_letter(uint32_t cp) {
    if (cp > 0x10FFFF) return false;
    const uint32_t script = T.script[cp < 0x10000 ? T.bmp[cp] : astral_symbol(cp)];
    return script != L::SCRIPT_COMMON && script != L::SCRIPT_BAD;
}

bool text_model_symbol_ascii(uint16_t symbol) { return T.ascii[symbol] != 0; }

bool text_model_symbol_ascii_letter(uint16_t symbol) {
    return T.ascii[symbol] != 0 && T.script[symbol] == L::SCRIPT_LATIN;
}

namespace {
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

void ascii_pairs_setup() {
    T.ascii_number.assign(L::SYMBOLS, 0);
    std::vector<uint16_t> symbols;
    for (uint32_t s = 0; s < L::SYMBOLS; s++)
        if (T.ascii[s]) {
            T.ascii_number[s] = uint8_t(symbols.size());
            symbols.push_back(uint16_t(s));
        }
    T.ascii_count = int32_t(symbols.size());
    T.ascii_cost.resize(symbols.size() * symbols.size());
    for (size_t i = 0; i < symbols.size(); i++)
        for (size_t k = 0; k < symbols.size(); k++)
            T.ascii_cost[i * symbols.size() + k] =
                int16_t(pair_cost(uint32_t(T.ascii_model), symbols[i], symbols[k]));
}

// The pairs of two ASCII symbols, under the shared model.
int32_t ascii_pairs_cost(const uint16_t* sym, int32_t count) {
    int32_t cost = 0;
    for (int32_t i = 1; i < count; i++)
        if (T.ascii[sym[i - 1]] & T.ascii[sym[i]]) cost += ascii_pair_cost(sym[i - 1], sym[i]);
    return cost;
}

// The least of each model's pair cost (pair_cost) but the folded model's: a model that stores the
// pair has its entry, any other its unigram cost of the second symbol or more (its back-off
// after the first is never below 0); each is capped at a switch to another language, and the
// second symbol's membership cost (and, by both symbols, the costs of mixed scripts and of a
// switch of case) come on top.
void least_costs_setup() {
    uint32_t least_unseen = 0xFFFF;
    for (uint32_t m = 0; m < L::MODELS; m++)
        if (m != L::FOLDED_MODEL) least_unseen = std::min<uint32_t>(least_unseen, T.models[m].unseen);
    const auto least_entry = [](uint32_t p, uint32_t from) {
        for (uint32_t i = T.entry_start[p]; i < T.entry_start[p + 1]; i++)
            if (T.entry_model[i] != L::FOLDED_MODEL) from = std::min<uint32_t>(from, T.entry_cost[i]);
        return from;
    };
    std::vector<uint32_t> unigram(L::SYMBOLS);
    T.least_unstored.resize(L::SYMBOLS);
    for (uint32_t b = 0; b < L::SYMBOLS; b++) {
        uint32_t c = least_unseen + T.pooled[b];
        if (T.unigram_pair[b] != NO_PAIR) c = least_entry(T.unigram_pair[b], c);
        unigram[b] = std::min<uint32_t>(c, L::SWITCH_COST + T.pooled[b]);
        T.least_unstored[b] = uint16_t(unigram[b] + T.member[b]);
    }
    T.least_stored.assign(L::PAIRS, 0);
    for (uint32_t a = 0; a < L::SYMBOLS; a++)
        for (uint32_t p = T.first_pair[a]; p < T.first_pair[a + 1]; p++) {
            const uint32_t b = T.second[p];
            if (b >= L::SYMBOLS) continue;  // the back-off entries
            const uint32_t c = std::min<uint32_t>(least_entry(p, unigram[b]),
                                                  L::SWITCH_COST + T.pooled[b]);
            T.least_stored[p] = uint16_t(c + T.member[b]);
        }
}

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

// least_pair_cost of the pairs met lately, per thread, in fixed slots (a slot holds the latest
// pair that hashed to it): a text's pairs are mostly common ones.
class LeastPairs {
  public:
    int32_t get(uint32_t a, uint32_t b) {
        if (slots_.empty()) slots_.assign(SLOTS, Slot{EMPTY, 0});
        const uint32_t key = a << 16 | b;
        Slot& s = slots_[(key * 0x9E3779B1u) >> (32 - SLOT_BITS)];
        if (s.key != key) {
            s.key = key;
            s.cost = least_pair_cost(a, b);
        }
        return s.cost;
    }

  private:
    static constexpr int32_t SLOT_BITS = 16;
    static constexpr size_t SLOTS = size_t(1) << SLOT_BITS;
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;  // symbols are below 2^16 - 1
    struct Slot {
        uint32_t key;
        int32_t cost;
    };
    std::vector<Slot> slots_;
};
thread_local LeastPairs Least;

// Whether the text costs more than `bound` under each of the models, by the least cost of its
// pairs (the pairs of two ASCII symbols at the shared model's, unless priced in full), without
// pricing it under any: a reading unlike the line (most of its letters changed) is mostly
// dropped so. Never true of a text that some model prices within the bound.
bool past_bound_at_least(const uint16_t* sym, int32_t count, int32_t bound, bool full) {
    int64_t least = 0;
    for (int32_t i = 1; i < count; i++) {
        const uint32_t a = sym[i - 1], b = sym[i];
        least += !full && (T.ascii[a] & T.ascii[b]) ? ascii_pair_cost(a, b) : Least.get(a, b);
        if (least > bound) return true;
    }
    return false;
}

// Every model's cost of a pair, in one row, so that a text is priced under all models at once:
// one row per pair of the text, added up. Rows are worked out on first use and kept per thread
// in fixed slots (a slot holds the latest pair that hashed to it).
constexpr uint32_t ROW = (L::MODELS + 15) / 16 * 16;

// The vector loops over a row of models come in two builds: one for processors with AVX2,
// chosen by text_model_init when the processor has it (a plain test, not an ifunc: resolvers run
// before the sanitizers' runtimes are up), and the baseline one.
#define ROW_LOOPS(ATTR, SUFFIX)                                                               \
    /* The cost of a symbol no model stored a unigram for: each model's `unseen` plus the  */ \
    /* pooled cost.                                                                        */ \
    ATTR void base_costs##SUFFIX(uint16_t* c, uint16_t pooled) {                              \
        for (uint32_t m = 0; m < ROW; m++) c[m] = uint16_t(T.unseen[m] + pooled);             \
    }                                                                                         \
    /* A row's costs, each at most `other` (a switch to another language), plus `extra`. */   \
    ATTR void cap_costs##SUFFIX(uint16_t* row, const uint16_t* c, uint16_t other,             \
                                uint16_t extra) {                                             \
        for (uint32_t m = 0; m < ROW; m++)                                                    \
            row[m] = uint16_t((c[m] < other ? c[m] : other) + extra);                         \
    }                                                                                         \
    /* Adds (or takes away) one row of costs, one per model. */                               \
    ATTR void add_row##SUFFIX(uint32_t* total, const uint16_t* row) {                         \
        for (uint32_t k = 0; k < ROW; k++) total[k] += row[k];                                \
    }                                                                                         \
    ATTR void remove_row##SUFFIX(uint32_t* total, const uint16_t* row) {                      \
        for (uint32_t k = 0; k < ROW; k++) total[k] -= row[k];                                \
    }                                                                                         \
    /* The sum of two rows of costs. */                                                       \
    ATTR void sum_rows##SUFFIX(uint16_t* c, const uint16_t* x, const uint16_t* y) {           \
        for (uint32_t m = 0; m < ROW; m++) c[m] = uint16_t(x[m] + y[m]);                      \
    }
ROW_LOOPS(, _plain)
ROW_LOOPS(__attribute__((target("avx2"))), _avx2)
#undef ROW_LOOPS

inline void base_costs(uint16_t* c, uint16_t pooled) {
    Avx2 ? base_costs_avx2(c, pooled) : base_costs_plain(c, pooled);
}
inline void cap_costs(uint16_t* row, const uint16_t* c, uint16_t other, uint16_t extra) {
    Avx2 ? cap_costs_avx2(row, c, other, extra) : cap_costs_plain(row, c, other, extra);
}
inline void add_row(uint32_t* total, const uint16_t* row) {
    Avx2 ? add_row_avx2(total, row) : add_row_plain(total, row);
}
inline void remove_row(uint32_t* total, const uint16_t* row) {
    Avx2 ? remove_row_avx2(total, row) : remove_row_plain(total, row);
}
inline void sum_rows(uint16_t* c, const uint16_t* x, const uint16_t* y) {
    Avx2 ? sum_rows_avx2(c, x, y) : sum_rows_plain(c, x, y);
}

// Every model's unigram cost of a symbol (its entry, or the model's `unseen` plus the pooled
// cost) and back-off cost after it (its entry, or 0), in rows, worked out on first use and kept
// per thread in fixed slots: a pair's row starts from the two, without going through their
// entries again.
class SymbolRows {
  public:
    const uint16_t* unigram(uint32_t b) {
        Slot& s = slot(unigram_, b);
        if (s.symbol != b) {
            s.symbol = b;
            base_costs(s.cost, T.pooled[b]);
            const Entries e = unigram_entries(b);
            for (uint32_t i = e.begin; i < e.end; i++) s.cost[T.entry_model[i]] = T.entry_cost[i];
        }
        return s.cost;
    }
    const uint16_t* backoff(uint32_t a) {
        Slot& s = slot(backoff_, a);
        if (s.symbol != a) {
            s.symbol = a;
            std::fill(s.cost, s.cost + ROW, uint16_t(0));
            const Entries e = backoff_entries(a);
            for (uint32_t i = e.begin; i < e.end; i++) s.cost[T.entry_model[i]] = T.entry_cost[i];
        }
        return s.cost;
    }

  private:
    static constexpr uint32_t SLOTS = 2048;  // symbols are small numbers: their low bits
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;
    struct alignas(64) Slot {
        uint16_t cost[ROW];
        uint32_t symbol;
    };
    static Slot& slot(std::vector<Slot>& table, uint32_t symbol) {
        if (table.empty()) {
            table.resize(SLOTS);
            for (Slot& s : table) s.symbol = EMPTY;
        }
        return table[symbol % SLOTS];
    }
    std::vector<Slot> unigram_, backoff_;
};
thread_local SymbolRows Symbols;

class PairRows {
  public:
    const uint16_t* get(uint32_t a, uint32_t b) {
        if (keys_.empty()) setup();
        const uint32_t key = a << 16 | b;
        const size_t at = slot(key);
        if (keys_[at] != key) {
            keys_[at] = key;
            fill(a, b, rows_[at].cost);
        }
        return rows_[at].cost;
    }
    // Starts loading the pair's slot, a few pairs before it is needed: a text's rows are
    // scattered over a table far larger than the processor's caches.
    void prefetch(uint32_t a, uint32_t b) {
        if (keys_.empty()) setup();
        const size_t at = slot(a << 16 | b);
        __builtin_prefetch(&keys_[at]);
        const char* row = reinterpret_cast<const char*>(rows_[at].cost);
        for (size_t line = 0; line < sizeof(Row); line += 64) __builtin_prefetch(row + line);
    }

  private:
    static size_t slot(uint32_t key) { return (key * 0x9E3779B1u) >> (32 - SLOT_BITS); }
    void setup() {
        keys_.assign(SLOT_COUNT, EMPTY);
        rows_.assign(SLOT_COUNT, Row{});
    }

    // pair_cost of every model, from the pair's entries, a's back-off and b's unigram entries.
    static void fill(uint32_t a, uint32_t b, uint16_t* row) {
        if (b == L::BAD_SYMBOL) {
            for (uint32_t m = 0; m < L::MODELS; m++) row[m] = uint16_t(TEXT_MODEL_BAD_COST);
            return;
        }
        alignas(32) uint16_t c[ROW];
        const uint16_t* unigram = Symbols.unigram(b);
        if (a != L::BAD_SYMBOL) {
            sum_rows(c, unigram, Symbols.backoff(a));
            const Entries e = pair_entries(a, b);
            for (uint32_t i = e.begin; i < e.end; i++) c[T.entry_model[i]] = T.entry_cost[i];
        } else {
            std::copy(unigram, unigram + ROW, c);
        }
        cap_costs(row, c, uint16_t(int32_t(L::SWITCH_COST) + T.pooled[b]), uint16_t(pair_extra(a, b)));
        // The folded model's entries are filed under the folded symbols: a pair of letters with
        // diacritics is looked up again (any other is its own folded pair, worked out above).
        if (L::FOLDED_MODEL < L::MODELS && (T.fold[a] != a || T.fold[b] != b))
            row[L::FOLDED_MODEL] = uint16_t(pair_cost(L::FOLDED_MODEL, a, b));
    }

    static constexpr int32_t SLOT_BITS = 15;
    static constexpr size_t SLOT_COUNT = size_t(1) << SLOT_BITS;
    static constexpr uint32_t EMPTY = 0xFFFFFFFFu;  // symbols are below 2^16 - 1
    // Each model's cost of the slot's pair, on whole cache lines; the entries past the last
    // model stay 0.
    struct alignas(64) Row {
        uint16_t cost[ROW];
    };
    std::vector<uint32_t> keys_;  // the pair each slot holds, apart from the rows
    std::vector<Row> rows_;
};
thread_local PairRows Rows;

// A text priced under every model at once: its pairs of two ASCII symbols under the shared
// model, and its other pairs (where the models differ) under each model.
// Priced in full, every pair is priced under each model, the ASCII ones too (shared stays 0).
struct Totals {
    int32_t shared;
    uint32_t own[ROW];
    bool full;

    void add(uint32_t a, uint32_t b) {
        if (!full && (T.ascii[a] & T.ascii[b])) {
            shared += ascii_pair_cost(a, b);
            return;
        }
        add_row(own, Rows.get(a, b));
    }
    void prefetch(uint32_t a, uint32_t b) const {
        if (full || !(T.ascii[a] & T.ascii[b])) Rows.prefetch(a, b);
    }
    void remove(uint32_t a, uint32_t b) {
        if (!full && (T.ascii[a] & T.ascii[b])) {
            shared -= ascii_pair_cost(a, b);
            return;
        }
        remove_row(own, Rows.get(a, b));
    }
    void add_up(const uint16_t* sym, int32_t count) {
        shared = 0;
        std::fill(own, own + ROW, 0u);
        for (int32_t i = 1; i < count; i++) {
            if (i + AHEAD < count) prefetch(sym[i + AHEAD - 1], sym[i + AHEAD]);
            add(sym[i - 1], sym[i]);
        }
    }
    static constexpr int32_t AHEAD = 4;
};

// The totals of the last text kept as the base (per thread): a text near it is priced from
// them, through the pairs where the two differ (see price). One base for each way of pricing.
struct Base {
    std::vector<uint16_t> sym;
    Totals totals;
    int32_t scripts[64];  // how many of its symbols are of each script
};
thread_local Base Near;
thread_local Base NearFull;
thread_local Totals Work;

// The best of the models, cost(k) being the cost of models[k] before its prior; cost bound + 1
// and model -1 when every one is dearer than bound.
template <class Cost>
ModelScore best_model(int32_t bound, const uint16_t* models, int32_t n, Cost&& cost) {
    ModelScore r = {bound + 1, -1};
    for (int32_t k = 0; k < n; k++) {
        const int32_t m = models[k];
        const int64_t c = cost(k) + T.prior[m];
        // Ties go to the lower model number, whatever the order of the list.
        if (c < r.cost || (c == r.cost && m < r.model)) {
            r.cost = int32_t(c);
            r.model = m;
        }
    }
    return r;
}

// The best of the models for the totals in Work.
ModelScore best_of_work(int32_t bound, const uint16_t* models, int32_t n) {
    return best_model(bound, models, n,
                      [models](int32_t k) { return int64_t(Work.shared) + Work.own[models[k]]; });
}

// Where a text and the base differ: the stretches between runs of symbols both share, found by
// walking the two. After a difference, the next run starts where two symbols in a row agree
// again, the nearest within RESYNC symbols of each; the runs at the start and at the end are
// the longest both share. Any split into shared runs prices the text exactly: a pair inside a
// run is the base's own, and every other pair is taken away (the base's) or added (the text's).
struct Stretch {
    int32_t base_from, base_to;  // base[base_from..base_to) replaced by
    int32_t from, to;            // sym[from..to)
};
thread_local std::vector<Stretch> Stretches;
constexpr int32_t RESYNC = 8;

// Totals of the text into Work from the base through the stretches where they differ (true), or
// false when those change too many of the pairs to be worth it.
bool price_by_runs(const uint16_t* sym, int32_t count, const Base& near) {
    const uint16_t* base = near.sym.data();
    const int32_t base_count = int32_t(near.sym.size());
    const int32_t shorter = std::min(count, base_count);
    int32_t tail = 0;
    while (tail < shorter && sym[count - 1 - tail] == base[base_count - 1 - tail]) tail++;
    const int32_t base_end = base_count - tail, end = count - tail;  // where the tail run starts
    std::vector<Stretch>& stretches = Stretches;
    stretches.clear();
    // Pairs taken away and added: a stretch of k symbols replaced by l changes k + 1 and l + 1.
    int32_t changed = 0;
    const int32_t most = count / 2;
    int32_t i = 0, j = 0;
    while (true) {
        while (i < base_end && j < end && base[i] == sym[j]) i++, j++;
        if (i >= base_end && j >= end) break;
        // A difference at (i, j): the nearest place where the two agree again.
        int32_t ni = -1, nj = -1;
        for (int32_t d = 1; d <= 2 * RESYNC && ni < 0; d++)
            for (int32_t di = std::max(0, d - RESYNC); di <= std::min(d, RESYNC); di++) {
                const int32_t bi = i + di, tj = j + d - di;
                if (bi > base_end || tj > end) continue;
                // The tail run, or two symbols in a row that agree before it.
                if ((bi == base_end && tj == end) ||
                    (bi + 1 < base_end && tj + 1 < end && base[bi] == sym[tj] &&
                     base[bi + 1] == sym[tj + 1])) {
                    ni = bi;
                    nj = tj;
                    break;
                }
            }
        if (ni < 0) return false;
        changed += (ni - i + 1) + (nj - j + 1);
        if (changed > most) return false;
        stretches.push_back({i, ni, j, nj});
        i = ni;
        j = nj;
    }
    if (stretches.empty()) {  // the same symbols
        Work = near.totals;
        return true;
    }
    for (const Stretch& s : stretches) {
        for (int32_t k = std::max(1, s.base_from); k <= s.base_to && k < base_count; k++)
            near.totals.prefetch(base[k - 1], base[k]);
        for (int32_t k = std::max(1, s.from); k <= s.to && k < count; k++)
            near.totals.prefetch(sym[k - 1], sym[k]);
    }
    Work = near.totals;
    for (const Stretch& s : stretches) {
        // The pairs that end in the stretch, and the pair after it.
        for (int32_t k = std::max(1, s.base_from); k <= s.base_to && k < base_count; k++)
            Work.remove(base[k - 1], base[k]);
        for (int32_t k = std::max(1, s.from); k <= s.to && k < count; k++)
            Work.add(sym[k - 1], sym[k]);
    }
    return true;
}

// The totals of a text into Work: from the base when the text is near it, else pair by pair.
// Near means as many symbols with few of them changed (a legacy reading changes characters in
// place), or a few stretches replaced (the sequences a mend took; see price_by_runs).
// With a bound below TEXT_MODEL_UNBOUNDED, a text priced pair by pair is given up (false) once
// every one of the models has passed it: the totals so far are below the whole text's.
bool price(const uint16_t* sym, int32_t count, const Base& near = Near,
           int32_t bound = TEXT_MODEL_UNBOUNDED, const uint16_t* models = nullptr,
           int32_t n = 0) {
    const int32_t base_count = int32_t(near.sym.size());
    const uint16_t* base = near.sym.data();
    Work.full = near.totals.full;
    if (count == base_count) {
        int32_t changed = 0;
        for (int32_t i = 0; i < count; i++) changed += sym[i] != base[i];
        if (changed * 4 <= count) {
            for (int32_t i = 1; i < count; i++)
                if (sym[i - 1] != base[i - 1] || sym[i] != base[i]) {
                    near.totals.prefetch(base[i - 1], base[i]);
                    near.totals.prefetch(sym[i - 1], sym[i]);
                }
            Work = near.totals;
            for (int32_t i = 1; i < count; i++)
                if (sym[i - 1] != base[i - 1] || sym[i] != base[i]) {
                    Work.remove(base[i - 1], base[i]);
                    Work.add(sym[i - 1], sym[i]);
                }
            return true;
        }
    } else if (base_count > 0 && price_by_runs(sym, count, near)) {
        return true;
    }
    if (bound >= TEXT_MODEL_UNBOUNDED) {
        Work.add_up(sym, count);
        return true;
    }
    // The folded model is never among a reading's; the bound holds for the others.
    if (std::find(models, models + n, uint16_t(L::FOLDED_MODEL)) == models + n &&
        past_bound_at_least(sym, count, bound, Work.full))
        return false;
    Work.shared = 0;
    std::fill(Work.own, Work.own + ROW, 0u);
    const int32_t half = count / 2, three_quarters = count - count / 4;
    for (int32_t i = 1; i < count; i++) {
        if (i + Totals::AHEAD < count)
            Work.prefetch(sym[i + Totals::AHEAD - 1], sym[i + Totals::AHEAD]);
        Work.add(sym[i - 1], sym[i]);
        if ((i == half || i == three_quarters) && best_of_work(bound, models, n).model < 0)
            return false;
    }
    return true;
}

// The other pairs, under model m, stopping once the cost passes bound.
int32_t own_pairs_cost(uint32_t m, const uint16_t* sym, int32_t count, int32_t cost,
                       int32_t bound) {
    for (int32_t i = 1; i < count; i++) {
        if (T.ascii[sym[i - 1]] & T.ascii[sym[i]]) continue;
        cost += pair_cost(m, sym[i - 1], sym[i]);
        if (cost > bound) return cost;
    }
    return cost;
}
}  // namespace

int32_t text_model_cost(int32_t model, const uint16_t* sym, int32_t count, int32_t bound) {
    return own_pairs_cost(uint32_t(model), sym, count, ascii_pairs_cost(sym, count), bound);
}

ModelList text_model_line_candidates(int32_t main_script) {
    const std::vector<uint16_t>& v = T.as_is[main_script & 63];
    return v.empty() ? text_model_candidates(main_script) : ModelList{v.data(), int32_t(v.size())};
}

ModelList text_model_candidates(int32_t main_script) {
    const std::vector<uint16_t>& v = T.by_script[main_script & 63];
    if (v.empty()) {
        const std::vector<uint16_t>& c = T.by_script[L::SCRIPT_COMMON];
        return {c.data(), int32_t(c.size())};
    }
    return {v.data(), int32_t(v.size())};
}

namespace {
// The script most letters are of, by their tally per script (Common when there are none).
int32_t main_of_tally(const int32_t* tally) {
    int32_t best = int32_t(L::SCRIPT_COMMON), most = 0;
    for (int32_t s = 0; s < 64; s++) {
        if (s == int32_t(L::SCRIPT_COMMON) || s == int32_t(L::SCRIPT_BAD)) continue;
        if (tally[s] > most) {
            most = tally[s];
            best = s;
        }
    }
    return best;
}
}  // namespace

int32_t text_model_main_script(const uint16_t* sym, int32_t count) {
    int32_t tally[64] = {};
    for (int32_t i = 0; i < count; i++) tally[T.script[sym[i]] & 63]++;
    return main_of_tally(tally);
}

int32_t text_model_find(const char* name) {
    for (uint32_t m = 0; m < L::MODELS; m++)
        if (std::strcmp(T.models[m].name, name) == 0) return int32_t(m);
    return -1;
}


ModelScore text_model_best_among(const uint16_t* sym, int32_t count, int32_t bound,
                                 const uint16_t* models, int32_t n) {
    if (!price(sym, count, Near, bound, models, n)) return {bound + 1, -1};
    return best_of_work(bound, models, n);
}

ModelScore text_model_full_best_among(const uint16_t* sym, int32_t count, const uint16_t* models,
                                      int32_t n, int32_t bound) {
    if (!price(sym, count, NearFull, bound, models, n)) return {bound + 1, -1};
    return best_of_work(bound, models, n);
}

ModelScore text_model_full_set_base(const uint16_t* sym, int32_t count) {
    NearFull.sym.assign(sym, sym + count);
    NearFull.totals.full = true;
    NearFull.totals.add_up(sym, count);
    Work = NearFull.totals;
    const ModelList all = text_model_line_candidates(int32_t(L::SCRIPT_COMMON));
    return best_of_work(TEXT_MODEL_UNBOUNDED, all.models, all.count);
}

ModelScore text_model_best(const uint16_t* sym, int32_t count, int32_t bound) {
    const ModelList list = text_model_candidates(text_model_main_script(sym, count));
    return text_model_best_among(sym, count, bound, list.models, list.count);
}

void text_model_set_base(const uint16_t* sym, int32_t count) {
    Near.sym.assign(sym, sym + count);
    Near.totals.full = false;
    Near.totals.add_up(sym, count);
    std::fill(std::begin(Near.scripts), std::end(Near.scripts), 0);
    for (int32_t i = 0; i < count; i++) Near.scripts[T.script[sym[i]] & 63]++;
}

uint16_t text_model_symbol(uint32_t cp) {
    return cp < 0x10000 ? T.bmp[cp] : cp <= 0x10FFFF ? astral_symbol(cp) : uint16_t(L::BAD_SYMBOL);
}

namespace {
// Calls f(old a, old b, new a, new b) for each pair of the base's symbols that the changes touch,
// once each.
template <class F>
void for_changed_pairs(const uint16_t* base, const SymbolChange* ch, int32_t n, F&& f) {
    for (int32_t k = 0; k < n; k++) {
        const int32_t at = ch[k].at;
        // The pair before it, unless the symbol before changed too (then it is that change's
        // pair after).
        if (k == 0 || ch[k - 1].at != at - 1) f(base[at - 1], base[at], base[at - 1], ch[k].to);
        const bool next = k + 1 < n && ch[k + 1].at == at + 1;
        f(base[at], base[at + 1], ch[k].to, next ? ch[k + 1].to : base[at + 1]);
    }
}

// Work: the base's totals with the changes' pairs taken away and theirs added.
void apply_changes(const Base& near, const SymbolChange* ch, int32_t n) {
    Work = near.totals;
    for_changed_pairs(near.sym.data(), ch, n, [](uint32_t a, uint32_t b, uint32_t na, uint32_t nb) {
        Work.remove(a, b);
        Work.add(na, nb);
    });
}

// A list of models this short is priced model by model through the changed pairs, rather than
// whole rows added and taken away.
constexpr int32_t FEW_MODELS = 24;

// What the changes add to the base's cost under each of the few models (delta[k] for
// models[k]), and to the shared ASCII cost (*shared).
void changed_deltas(const uint16_t* base, bool full, const SymbolChange* ch, int32_t n,
                    const uint16_t* models, int32_t count, int32_t* delta, int32_t* shared) {
    std::fill(delta, delta + count, 0);
    *shared = 0;
    // A row is read at once: the next pair may take its slot.
    const auto take = [&](uint32_t a, uint32_t b, int32_t sign) {
        if (!full && (T.ascii[a] & T.ascii[b])) {
            *shared += sign * ascii_pair_cost(a, b);
            return;
        }
        const uint16_t* row = Rows.get(a, b);
        for (int32_t k = 0; k < count; k++) delta[k] += sign * int32_t(row[models[k]]);
    };
    for_changed_pairs(base, ch, n, [&](uint32_t a, uint32_t b, uint32_t na, uint32_t nb) {
        take(a, b, -1);
        take(na, nb, 1);
    });
}

// The best of the few models for the base with the changes (as best_of_work would have it).
ModelScore best_changed_among(const Base& near, const SymbolChange* ch, int32_t n,
                              const uint16_t* models, int32_t count) {
    int32_t delta[FEW_MODELS], shared = 0;
    changed_deltas(near.sym.data(), near.totals.full, ch, n, models, count, delta, &shared);
    return best_model(TEXT_MODEL_UNBOUNDED, models, count, [&](int32_t k) {
        return int64_t(near.totals.shared) + shared +
               int64_t(int32_t(near.totals.own[models[k]] + uint32_t(delta[k])));
    });
}
}  // namespace

ModelScore text_model_changed_best_among(const SymbolChange* changes, int32_t n,
                                         const uint16_t* models, int32_t count) {
    if (count <= FEW_MODELS) return best_changed_among(Near, changes, n, models, count);
    apply_changes(Near, changes, n);
    return best_of_work(TEXT_MODEL_UNBOUNDED, models, count);
}

ModelScore text_model_full_changed_best_among(const SymbolChange* changes, int32_t n,
                                              const uint16_t* models, int32_t count) {
    if (count <= FEW_MODELS) return best_changed_among(NearFull, changes, n, models, count);
    apply_changes(NearFull, changes, n);
    return best_of_work(TEXT_MODEL_UNBOUNDED, models, count);
}

int32_t text_model_full_change_gain(const SymbolChange* changes, int32_t n,
                                    const uint16_t* models, int32_t count) {
    if (count <= FEW_MODELS) {
        // Priced in full, every pair is each model's own: no shared cost.
        int32_t delta[FEW_MODELS], shared = 0;
        changed_deltas(Near.sym.data(), true, changes, n, models, count, delta, &shared);
        int32_t most = INT32_MIN;
        for (int32_t k = 0; k < count; k++) most = std::max(most, -delta[k]);
        return most;
    }
    // Totals from nothing, so that each model's own entry ends as its change (mod 2^32).
    Work.shared = 0;
    Work.full = true;
    std::fill(Work.own, Work.own + ROW, 0u);
    for_changed_pairs(Near.sym.data(), changes, n,
                      [](uint32_t a, uint32_t b, uint32_t na, uint32_t nb) {
                          Work.add(a, b);
                          Work.remove(na, nb);
                      });
    int32_t most = INT32_MIN;
    for (int32_t k = 0; k < count; k++) most = std::max(most, int32_t(Work.own[models[k]]));
    return most;
}

ModelScore text_model_best_within(const uint16_t* sym, int32_t count, int32_t bound,
                                  const uint16_t* models, int32_t n) {
    // No base: priced pair by pair.
    static thread_local const Base none = {};
    if (!price(sym, count, none, bound, models, n)) return {bound + 1, -1};
    return best_of_work(bound, models, n);
}

int32_t text_model_changed_main_script(const SymbolChange* changes, int32_t n) {
    const std::vector<uint16_t>& sym = Near.sym;
    int32_t tally[64];
    std::copy(std::begin(Near.scripts), std::end(Near.scripts), tally);
    for (int32_t k = 0; k < n; k++) {
        tally[T.script[sym[size_t(changes[k].at)]] & 63]--;
        tally[T.script[changes[k].to] & 63]++;
    }
    return main_of_tally(tally);
}
