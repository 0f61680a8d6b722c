// The line's own cost and its readings', each priced once per line.
#include "reading_prices.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "repair.h"
#include "text_model.h"

namespace {

struct Prices {
    std::vector<uint16_t> symbols;       // a reading as the model's symbols
    std::vector<uint16_t> line_symbols;  // the line's
    int32_t line_count;                  // how many it has
    int32_t line_units;                  // its own cost, TEXT_MODEL_UNIT per bit
    // The readings of this line priced so far.
    struct Priced {
        uint64_t hash;
        int32_t offset, len;          // of its text in priced_text
        const SearchPage* saved;      // the languages it was priced under (null: all)
        uint8_t pricing;              // a Pricing
        int32_t cost;                 // TEXT_MODEL_UNIT per bit, under its best model
        int16_t model;
        int16_t script;               // its main script, or -1 when not worked out
    };
    std::vector<Priced> priced;
    std::vector<uint8_t> priced_text;
    // The line's readings changed in place priced so far: pages whose languages are the same
    // often change the same characters the same way (Windows-1250 and ISO-8859-2, a text
    // written into Windows-1252 or Latin-1 alike).
    struct PricedChange {
        uint64_t hash;
        int32_t offset, n;            // of its changes in priced_changes
        const SearchPage* saved;
        uint8_t pricing;
        bool exact;                   // cost and model are the reading's; else it is dearer
        int32_t units;                // than `units`, the bound it was priced with
        int32_t cost;
        int16_t model;
    };
    std::vector<PricedChange> changed;
    std::vector<SymbolChange> priced_changes;
    // The line priced in full (every pair under each model), once a reading needs it.
    bool full_ready;
    int32_t full_units;
};
thread_local Prices P;

// A quick hash of a reading's text, eight bytes at a time.
uint64_t text_hash(const uint8_t* s, int32_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(n);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t v;
        std::memcpy(&v, s + i, 8);
        h = (h ^ v) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    uint64_t v = 0;
    std::memcpy(&v, s + i, size_t(n - i));
    h = (h ^ v) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 29);
}

// How far above its bound a reading is priced before it is given up, in the model's units.
constexpr int32_t GIVE_UP_ROOM = 64 * TEXT_MODEL_UNIT;

// A bound in hundredths of a bit in the model's units (rounded up).
int32_t bound_units(int32_t bound) {
    return bound >= COST_UNBOUNDED ? TEXT_MODEL_UNBOUNDED : bound * TEXT_MODEL_UNIT / 100 + 1;
}

// The cost of a text under the model that fits it best, in hundredths of a bit, given a score in
// the model's units; COST_UNBOUNDED (and model -1) when it passes bound (hundredths).
int32_t bounded_cost(ModelScore s, int32_t bound, int32_t* model) {
    const int32_t units = bound_units(bound);
    if (s.model < 0 || s.cost > units) {
        *model = -1;
        return COST_UNBOUNDED;
    }
    *model = s.model;
    return int32_t(int64_t(s.cost) * 100 / TEXT_MODEL_UNIT);
}

// A reading priced in full, under the best of the models (all when none are given): its gain
// over the line, both priced in full, taken from the line's own cost, so that it ranks among the
// other readings.
void full_base_ready() {
    if (P.full_ready) return;
    P.full_units = text_model_full_set_base(P.line_symbols.data(), P.line_count).cost;
    P.full_ready = true;
}

// The models a reading priced in full is weighed under: the page's languages, or all.
ModelList full_models(const uint16_t* models, int32_t count) {
    return count > 0 ? ModelList{models, count} : text_model_candidates(text_model_script_common());
}

// A reading's score in full as a gain over the line, both priced in full, taken from the line's
// own cost.
ModelScore as_line_gain(ModelScore r) {
    if (r.model >= 0) r.cost = std::max(0, P.line_units - (P.full_units - r.cost));
    return r;
}

ModelScore full_reading_score(const uint16_t* sym, int32_t n, const uint16_t* models,
                              int32_t count, int32_t units) {
    full_base_ready();
    const ModelList list = full_models(models, count);
    // The reading's score is its cost in full less the line's in full plus the line's own.
    const int32_t full_bound =
        units >= TEXT_MODEL_UNBOUNDED ? TEXT_MODEL_UNBOUNDED
                                      : std::max(-1, units + P.full_units - P.line_units);
    const ModelScore r =
        text_model_full_best_among(sym, n, list.models, list.count, full_bound);
    return r.model < 0 ? ModelScore{units + 1, -1} : as_line_gain(r);
}

}  // namespace

LinePrice price_line(const uint8_t* line, int32_t len) {
    if (P.line_symbols.size() < size_t(len) + 2) P.line_symbols.resize(size_t(len) + 2);
    const int32_t n = text_model_symbols(line, len, P.line_symbols.data());
    text_model_set_base(P.line_symbols.data(), n);
    P.line_count = n;
    P.priced.clear();
    P.priced_text.clear();
    P.changed.clear();
    P.priced_changes.clear();
    P.full_ready = false;
    const ModelList models =
        text_model_line_candidates(text_model_main_script(P.line_symbols.data(), n));
    const ModelScore s = text_model_best_among(P.line_symbols.data(), n, TEXT_MODEL_UNBOUNDED,
                                               models.models, models.count);
    P.line_units = s.cost;
    int32_t model = -1;
    const int32_t cost = bounded_cost(s, COST_UNBOUNDED, &model);
    return {cost, model, P.line_symbols.data(), n};
}

int32_t price_reading(const uint8_t* text, int32_t len, int32_t bound, int32_t* model,
                      int32_t* script, const SearchPage* saved, Pricing pricing,
                      bool may_give_up) {
    const int32_t units = bound_units(bound);
    const uint64_t h = text_hash(text, len);
    Prices::Priced* found = nullptr;
    for (Prices::Priced& p : P.priced)
        if (p.hash == h && p.len == len && p.saved == saved && p.pricing == pricing &&
            std::memcmp(P.priced_text.data() + p.offset, text, size_t(len)) == 0) {
            found = &p;
            break;
        }
    // A text given up past a bound (model -1, cost just above it) is priced again for a higher.
    const bool stale = found != nullptr && found->model < 0 && found->cost <= units;
    if (found == nullptr || stale || (script != nullptr && found->script < 0)) {
        if (P.symbols.size() < size_t(len) + 2) P.symbols.resize(size_t(len) + 2);
        const int32_t n = text_model_symbols(text, len, P.symbols.data());
        const int16_t main = script != nullptr
                                 ? int16_t(text_model_main_script(P.symbols.data(), n))
                                 : int16_t(-1);
        if (found == nullptr || stale) {
            // Given up with room above the bound: the same text often comes from other pages
            // whose priors leave it more.
            const int32_t give_up = !may_give_up || units >= TEXT_MODEL_UNBOUNDED
                                        ? TEXT_MODEL_UNBOUNDED
                                        : units + GIVE_UP_ROOM;
            const int32_t listed = saved != nullptr ? saved->model_count : 0;
            const ModelScore s =
                pricing == PRICE_FULL
                    ? full_reading_score(P.symbols.data(), n, listed ? saved->models : nullptr,
                                         listed, give_up)
                : listed > 0
                    ? text_model_best_among(P.symbols.data(), n, give_up, saved->models, listed)
                    : text_model_best(P.symbols.data(), n, give_up);
            if (found != nullptr) {
                found->cost = s.cost;
                found->model = int16_t(s.model);
            } else {
                P.priced.push_back({h, int32_t(P.priced_text.size()), len, saved, pricing, s.cost,
                                    int16_t(s.model), main});
                P.priced_text.insert(P.priced_text.end(), text, text + len);
                found = &P.priced.back();
            }
        }
        if (script != nullptr) found->script = main;
    }
    if (script != nullptr) *script = found->script;
    return bounded_cost({found->cost, found->model}, bound, model);
}

namespace {
// The line's symbols with the changes put in (until the next reading is priced).
const uint16_t* changed_symbols(const SymbolChange* changes, int32_t n) {
    if (P.symbols.size() < size_t(P.line_count)) P.symbols.resize(size_t(P.line_count));
    std::memcpy(P.symbols.data(), P.line_symbols.data(), sizeof(uint16_t) * size_t(P.line_count));
    for (int32_t k = 0; k < n; k++) P.symbols[size_t(changes[k].at)] = changes[k].to;
    return P.symbols.data();
}
}  // namespace

namespace {
uint64_t changes_hash(const SymbolChange* changes, int32_t n) {
    uint64_t h = 0x9E3779B97F4A7C15ull ^ uint64_t(n);
    for (int32_t k = 0; k < n; k++) {
        h = (h ^ (uint64_t(uint32_t(changes[k].at)) << 16 | changes[k].to)) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    return h;
}

// True when readings of the two pages are priced under the same languages.
bool same_languages(const SearchPage* a, const SearchPage* b) {
    const int32_t na = a != nullptr ? a->model_count : 0, nb = b != nullptr ? b->model_count : 0;
    return na == nb &&
           (na == 0 || std::memcmp(a->models, b->models, sizeof(uint16_t) * size_t(na)) == 0);
}

// True when the two lists of changes are the same (field by field: a change has padding).
bool same_changes(const SymbolChange* a, const SymbolChange* b, int32_t n) {
    for (int32_t k = 0; k < n; k++)
        if (a[k].at != b[k].at || a[k].to != b[k].to) return false;
    return true;
}

ModelScore changed_score(const SymbolChange* changes, int32_t n, int32_t bound,
                         const SearchPage* saved, Pricing pricing) {
    const int32_t listed = saved != nullptr ? saved->model_count : 0;
    ModelScore s;
    if (pricing == PRICE_FULL) {
        const ModelList list = full_models(listed ? saved->models : nullptr, listed);
        if (!P.full_ready && bound < COST_UNBOUNDED) {
            // The reading gains at most this over the line, both priced in full.
            const int32_t gain = text_model_full_change_gain(changes, n, list.models, list.count);
            const int64_t least = std::max<int64_t>(0, int64_t(P.line_units) - gain);
            if (least * 100 / TEXT_MODEL_UNIT > bound) return {bound_units(bound) + 1, -1};
        }
        full_base_ready();
        if (n * 4 <= P.line_count) {
            s = as_line_gain(text_model_full_changed_best_among(changes, n, list.models, list.count));
        } else {
            // Most of the line changed: priced pair by pair, as price_reading would.
            s = full_reading_score(changed_symbols(changes, n), P.line_count, list.models,
                                   list.count, bound_units(bound));
        }
    } else {
        const ModelList list =
            listed > 0 ? ModelList{saved->models, listed}
                       : text_model_candidates(text_model_changed_main_script(changes, n));
        if (n * 4 <= P.line_count) {
            s = text_model_changed_best_among(changes, n, list.models, list.count);
        } else {
            // Most of the line changed: priced from nothing, and given up past the bound.
            s = text_model_best_within(changed_symbols(changes, n), P.line_count,
                                       bound_units(bound), list.models, list.count);
        }
    }
    return s;
}
}  // namespace

int32_t price_reading_changed(const SymbolChange* changes, int32_t n, int32_t bound,
                              const SearchPage* saved, Pricing pricing, int32_t* model) {
    const int32_t units = bound_units(bound);
    const uint64_t h = changes_hash(changes, n);
    Prices::PricedChange* found = nullptr;
    for (Prices::PricedChange& p : P.changed)
        if (p.hash == h && p.n == n && p.pricing == pricing && same_languages(p.saved, saved) &&
            same_changes(P.priced_changes.data() + p.offset, changes, n)) {
            found = &p;
            break;
        }
    if (found != nullptr && (found->exact || units <= found->units))
        return found->exact ? bounded_cost({found->cost, found->model}, bound, model)
                            : (*model = -1, COST_UNBOUNDED);
    const ModelScore s = changed_score(changes, n, bound, saved, pricing);
    // Within the bound a score is exact; past it, only known to pass the bound.
    const bool exact = s.model >= 0 && s.cost <= units;
    if (found == nullptr) {
        P.changed.push_back({h, int32_t(P.priced_changes.size()), n, saved, uint8_t(pricing),
                             exact, units, s.cost, int16_t(s.model)});
        P.priced_changes.insert(P.priced_changes.end(), changes, changes + n);
    } else {
        *found = {found->hash, found->offset, n, saved, uint8_t(pricing), exact, units, s.cost,
                  int16_t(s.model)};
    }
    return bounded_cost(s, bound, model);
}
