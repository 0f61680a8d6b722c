// Texts priced under every model at once: rows of each model's cost of a pair, kept per thread,
// added up over a text; a base text whose readings are priced through the pairs where they
// differ from it; bounds that give a reading up before it is priced in full.
#include "text_model.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <vector>

#include "model_tables.h"

using namespace text_model_tables;

namespace {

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
