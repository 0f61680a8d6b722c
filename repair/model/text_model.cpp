// The model's tables, read in place from the embedded file: symbols, scripts and the lists of
// models a text is priced under.
#include "text_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "charconv.h"
#include "model_tables.h"
#include "utf8_inline.h"

// Prices text by pairs of symbols: it lays pointers over an embedded table file, derives faster
// tables from it and maps characters to the symbols they index. Everything hangs on the shared T,
// which text_model_init fills and which the other functions read, so init has to run first. A text
// then goes through text_model_symbols, its symbols are tallied by script, and the main script
// picks the list of models to price it under. The file's bytes are not copied; only the derived
// tables take memory of their own.
extern "C" const uint8_t text_model_blob[];
extern "C" const uint8_t text_model_blob_end[];

namespace text_model_tables {

Tables T;
bool Avx2 = false;

// Two binary searches, single code points first and ranges after, so an entry of its own wins over
// a range that covers it. Both tables must be sorted by code point. The second search stops at the
// first range ending at or after cp, which may still begin beyond it: with ranges 100..200 and
// 300..400, 250 lands on the second, fails the test of `first` and gives BAD_SYMBOL.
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
    // The first symbol picks the row: with 3 symbols, the pair numbered (2, 1) is at 2 * 3 + 1 =
    // 7.
    for (size_t i = 0; i < symbols.size(); i++)
        for (size_t k = 0; k < symbols.size(); k++)
            T.ascii_cost[i * symbols.size() + k] =
                int16_t(pair_cost(uint32_t(T.ascii_model), symbols[i], symbols[k]));
}

// A pair with only one ASCII symbol adds nothing here: for boundary, a, x, b, boundary, with x not
// ASCII, just (boundary, a) and (b, boundary) count. Fewer than two symbols cost 0.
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
    // Lowers `from` to the cheapest entry of pair p; the folded model's entries are skipped, as
    // the bound does not cover it.
    const auto least_entry = [](uint32_t p, uint32_t from) {
        for (uint32_t i = T.entry_start[p]; i < T.entry_start[p + 1]; i++)
            if (T.entry_model[i] != L::FOLDED_MODEL) from = std::min<uint32_t>(from, T.entry_cost[i]);
        return from;
    };
    std::vector<uint32_t> unigram(L::SYMBOLS);
    T.least_unstored.resize(L::SYMBOLS);
    for (uint32_t b = 0; b < L::SYMBOLS; b++) {
        // For example, with a least unseen cost of 180, a pooled cost of 20, a cheapest entry of
        // 90, a switch cost of 60 and a membership cost of 5: 200, lowered to 90, capped at 60 +
        // 20 = 80, stored as 85. The membership cost stays out of unigram[b], since the loop below
        // adds it itself.
        uint32_t c = least_unseen + T.pooled[b];
        if (T.unigram_pair[b] != NO_PAIR) c = least_entry(T.unigram_pair[b], c);
        unigram[b] = std::min<uint32_t>(c, L::SWITCH_COST + T.pooled[b]);
        T.least_unstored[b] = uint16_t(unigram[b] + T.member[b]);
    }
    // The slots of back-off and unigram pairs stay 0. That is no bound to use: least_pair_cost
    // must only look up pairs of two real symbols.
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


// The script most letters are of, by their tally per script (Common when there are none).
int32_t main_of_tally(const int32_t* tally) {
    // The comparison is strict, so on a tie the script with the lower number wins, and a tally of
    // zeros leaves Common. The tally must have 64 slots.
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

}  // namespace text_model_tables

using namespace text_model_tables;

namespace {
// Set at the end of text_model_init, so that a second call returns at once instead of appending
// every model to the by_script lists again.
bool Ready = false;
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
    // Checked before anything is read, as the pointers below are set by adding up sizes with no
    // further bounds test.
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
    // One symbol for each code point below 0x10000, hence the test of that limit before each T.bmp
    // lookup by code point.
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
    // The byte tables before may end at an odd offset, so p was moved on to an even one (1001
    // becomes 1002), and below to a multiple of 4 for the 32-bit tables. The file must be padded
    // the same way.
    T.fold = reinterpret_cast<const uint16_t*>(p);
    p += 2 * L::SYMBOLS;
    while ((p - text_model_blob) % 4) p++;
    T.first_pair = reinterpret_cast<const uint32_t*>(p);
    // A row for each symbol, one more for the unigram pairs (UNIGRAM_ROW), and a closing value, so
    // that first_pair[a + 1] ends every row.
    p += 4 * (L::SYMBOLS + 2);
    T.entry_start = reinterpret_cast<const uint32_t*>(p);
    p += 4 * (L::PAIRS + 1);
    T.second = reinterpret_cast<const uint16_t*>(p);
    p += 2 * L::PAIRS;
    T.entry_model = p;
    p += L::ENTRIES;
    T.entry_cost = p;
    T.ascii.assign(L::SYMBOLS, 0);
    // Symbol 0 is the line boundary that text_model_symbols puts at both ends; it counts as ASCII.
    T.ascii[0] = 1;
    for (uint32_t cp = 0; cp < 0x80; cp++) T.ascii[T.bmp[cp]] = T.bmp[cp] != L::BAD_SYMBOL;
    for (uint32_t m = 0; m < L::MODELS; m++)
        if (std::strcmp(T.models[m].name, L::ASCII_MODEL) == 0) T.ascii_model = int32_t(m);
    if (T.ascii_model < 0) {
        std::fputs("text model: no model for ASCII pairs\n", stderr);
        std::abort();
    }
    // A symbol with no unigram pair keeps NO_PAIR, which unigram_entries reads as an empty range.
    T.unigram_pair.assign(L::SYMBOLS, NO_PAIR);
    for (uint32_t p = T.first_pair[UNIGRAM_ROW]; p < T.first_pair[UNIGRAM_ROW + 1]; p++)
        if (T.second[p] < L::SYMBOLS) T.unigram_pair[T.second[p]] = p;
    // Both set-ups read T.unigram_pair, so they must come after the loop above.
    ascii_pairs_setup();
    least_costs_setup();
    for (uint32_t m = 0; m < L::MODELS; m++) T.unseen[m] = T.models[m].unseen;
    for (uint32_t m = 0; m < L::MODELS; m++) T.prior[m] = text_model_prior(int32_t(m));
    __builtin_cpu_init();
    Avx2 = __builtin_cpu_supports("avx2");
    for (uint32_t m = 0; m < L::MODELS; m++) {
        if (m == L::FOLDED_MODEL) continue;
        const L::ModelRow& row = T.models[m];
        // A model with the bits of two letter scripts goes into three lists: one for each, and
        // Common's.
        for (uint32_t s = 0; s < 64; s++)
            if ((row.scripts >> s) & 1) T.by_script[s].push_back(uint16_t(m));
        T.by_script[L::SCRIPT_COMMON].push_back(uint16_t(m));
    }
    if (L::FOLDED_MODEL < L::MODELS)
        for (const uint32_t s : {L::SCRIPT_LATIN, L::SCRIPT_COMMON}) {
            // Copied only now that by_script is complete; the folded model is added to the copy
            // alone.
            T.as_is[s] = T.by_script[s];
            T.as_is[s].push_back(uint16_t(L::FOLDED_MODEL));
        }
    Ready = true;
}

int32_t text_model_count() { return int32_t(L::MODELS); }

// Costs one TEXT_MODEL_UNIT for each halving from the largest model's symbol count: against a
// largest of 1000000, a model of 250000 pays 2 units and the largest itself 0. The floor of 1
// keeps a count of zero from dividing by zero.
int32_t text_model_prior(int32_t model) {
    uint32_t most = 1;
    for (uint32_t m = 0; m < L::MODELS; m++) most = std::max(most, T.models[m].symbols);
    const double halvings = std::log2(double(most) / std::max(1u, T.models[model].symbols));
    return int32_t(std::lround(double(TEXT_MODEL_UNIT) * halvings));
}

const char* text_model_name(int32_t model) { return T.models[model].name; }

// `out` needs room for len + 2 symbols: each turn takes at least one byte and writes at most one
// symbol, and the two boundaries come on top. An empty text gives just the boundaries.
int32_t text_model_symbols(const uint8_t* s, int32_t len, uint16_t* out) {
    int32_t n = 0;
    out[n++] = 0;
    int32_t i = 0;
    uint32_t last = 0, repeats = 0;  // the last non-ASCII character, and how often it came
    while (i < len) {
        if (s[i] < 0x80) {
            out[n++] = T.bmp[s[i]];
            i++;
            // Zero equals no non-ASCII character, so ASCII ends a run: "ÃÃÃaÃ" gives two symbols,
            // the a, and one more.
            last = 0;
            continue;
        }
        int32_t used = 0;
        uint32_t cp = utf8_decode_fast(s + i, len - i, &used);
        if (cp == 0xFFFFFFFFu) {
            out[n++] = uint16_t(L::BAD_SYMBOL);
            // Moves on by at least one byte, or the loop would never end on a bad one.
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

// The script test leaves out what T.ascii also marks, such as digits and the boundary.
bool text_model_symbol_ascii_letter(uint16_t symbol) {
    return T.ascii[symbol] != 0 && T.script[symbol] == L::SCRIPT_LATIN;
}


// Only Latin and Common have an as_is list; any other script gets its ordinary candidates. The
// list returned points into T and is not the caller's to free.
ModelList text_model_line_candidates(int32_t main_script) {
    const std::vector<uint16_t>& v = T.as_is[main_script & 63];
    return v.empty() ? text_model_candidates(main_script) : ModelList{v.data(), int32_t(v.size())};
}

// A script that no model lists takes Common's models, so the text can still be priced.
ModelList text_model_candidates(int32_t main_script) {
    const std::vector<uint16_t>& v = T.by_script[main_script & 63];
    if (v.empty()) {
        const std::vector<uint16_t>& c = T.by_script[L::SCRIPT_COMMON];
        return {c.data(), int32_t(c.size())};
    }
    return {v.data(), int32_t(v.size())};
}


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


// Values above 0x10FFFF, such as the decoder's 0xFFFFFFFF for bad bytes, give BAD_SYMBOL without a
// search.
uint16_t text_model_symbol(uint32_t cp) {
    return cp < 0x10000 ? T.bmp[cp] : cp <= 0x10FFFF ? astral_symbol(cp) : uint16_t(L::BAD_SYMBOL);
}
