// Readings of the line being repaired scored under the model and kept, and the conversions
// through a page that make them.
#include "search_state.h"

#include "accident_priors.h"
#include "registry.h"

namespace repair_search {

bool FastPath = true;

int32_t steps_cost(const RepairStep* steps, int32_t n) {
    int32_t c = n > 1 ? (n - 1) * PRIOR_EXTRA_STEP : 0;
    for (int32_t i = 0; i < n; i++) c += Pages.accident[steps[i].encoding];
    return c;
}

int32_t keep_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                       int32_t cost, int32_t model, bool latin) {
    Work& W = search_work();
    RepairCandidate c;
    c.offset = int32_t(W.arena.size());
    c.len = len;
    c.cost = cost;
    c.nsteps = nsteps;
    c.model = int16_t(model);
    c.latin = uint8_t(latin);
    if (nsteps > 0) std::memcpy(c.steps, steps, sizeof(RepairStep) * size_t(nsteps));
    W.arena.insert(W.arena.end(), text, text + len);
    W.cands.push_back(c);
    return int32_t(W.cands.size()) - 1;
}

bool score_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                     int32_t extra, const SearchPage* saved, Pricing pricing, bool may_give_up,
                     Scored* out) {
    Work& W = search_work();
    if (len <= 0) return false;
    if (len == W.input_len && std::memcmp(text, W.input, size_t(len)) == 0) return false;
    if (!W.input_ascii && all_ascii(text, len)) return false;
    // A byte of 0x80 or above never stands for an ASCII character in an accident people meet:
    // each ASCII character more than the line had weighs as much as a control character.
    const int32_t more_ascii = count_ascii(text, len) - W.input_ascii_count;
    int32_t fixed = steps_cost(steps, nsteps) + extra +
                    (more_ascii > 0 ? more_ascii * PRIOR_NEW_ASCII : 0);
    if (fixed > W.bound) return false;
    // Whether the text is Latin matters only to a mend through a double-byte set (its margin).
    bool wide = false;
    for (int32_t i = 0; i < nsteps; i++)
        wide = wide || east_asian_kind(encodings[steps[i].encoding].descriptor.kind);
    int32_t model = -1, script = -1;
    int32_t cost =
        price_reading(text, len, W.bound - fixed, &model, wide ? &script : nullptr, saved, pricing,
                      saved != nullptr || may_give_up) +
        fixed;
    if (model < 0 || cost > W.bound) return false;
    *out = {cost, model,
            wide && script == text_model_script_latin() && ascii_letters(text, len) >= 3};
    return true;
}

int32_t add_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                      int32_t extra, const SearchPage* saved, Pricing pricing, bool may_give_up) {
    Scored s;
    if (!score_candidate(text, len, steps, nsteps, extra, saved, pricing, may_give_up, &s))
        return -1;
    return keep_candidate(text, len, steps, nsteps, s.cost, s.model, s.latin);
}

void ensure_room(int32_t len) {
    Work& W = search_work();
    size_t need = size_t(len) * 4 + 64;
    if (W.out.size() < need) W.out.resize(need);
    if (W.bytes.size() < need) W.bytes.resize(need);
    if (W.scratch.size() < need) W.scratch.resize(need);
}

int32_t encode_into(const SearchPage& page, const uint8_t* text, int32_t len, uint8_t* out,
                    int32_t out_size) {
    if (page.single_byte) return encode_single_byte(page.encoding, page.sloppy, text, len, out);
    int32_t errors = 0;
    int32_t n = charconv_encode(page.encoding, text, len, out, out_size, 0, &errors);
    return errors ? -1 : n;
}

int32_t decode_from(const SearchPage& page, const uint8_t* in, int32_t len, uint8_t* out,
                    int32_t out_size) {
    if (page.single_byte) return decode_single_byte(page.encoding, page.sloppy, in, len, out);
    int32_t errors = 0;
    int32_t n = charconv_decode(page.encoding, in, len, out, out_size, 0, &errors);
    return errors ? -1 : n;
}

}  // namespace repair_search
