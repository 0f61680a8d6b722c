// The candidate search of one line and the ranking of its readings.
#include "repair.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "accident_priors.h"
#include "line_memo.h"
#include "mend.h"
#include "reading_prices.h"
#include "registry.h"
#include "search_setup.h"
#include "text_model.h"

namespace {

// Candidates dearer than the line itself by more than this are not kept, even for a listing.
constexpr int32_t LISTING_SLACK = 2000;
// From each layer of repairs, this many of the cheapest that still show mojibake go on.
constexpr int32_t LAYER_FANOUT = 2;
// Of raw bytes read in each page, only readings at most this dearer than the cheapest go on to
// the next layer: a mend seldom gains so much over the cheapest reading's own (the same
// repairs of the training text at 20 bits as with no limit).
constexpr int32_t FANOUT_SLACK = 2000;

// A reading scored as add_candidate keeps it.
struct Scored {
    int32_t cost;  // with the steps' priors
    int32_t model;
    bool latin;
};

// A reading of raw bytes in one page: its text's length (-1 when it is not kept) and score.
struct DecodeScore {
    int32_t len;
    Scored score;
};

struct Work {
    std::vector<uint8_t> arena;
    std::vector<RepairCandidate> cands;
    std::vector<uint64_t> hashes;
    std::vector<uint8_t> out;      // one conversion's result
    std::vector<uint8_t> bytes;    // a text written into a legacy page
    std::vector<uint8_t> scratch;  // the multi-byte encoder's output
    std::vector<uint8_t> source[REPAIR_MAX_STEPS];  // the text each layer mends
    std::vector<uint32_t> line_chars;  // the line's characters, for its legacy readings
    int32_t line_symbol_count;         // the line's symbols, as price_line gave them
    std::vector<int32_t> line_high;    // the indices of those that are not ASCII
    std::vector<SymbolChange> changes;  // a legacy reading's, against the line's symbols
    std::vector<DecodeScore> decode_scores;  // the raw line's reading in each decode page
    const uint8_t* input;
    int32_t input_len;
    int32_t input_ascii;
    int32_t input_ascii_count;  // its bytes below 0x80
    int32_t input_utf8;
    int32_t bound;
    int32_t top;        // readings wanted
    int32_t only_page;  // registry index of the one page mended through, or -1 for all
    int32_t file_page;  // registry index of the set the file's raw lines are in, or -1
    // The line split into characters and the mend pages possible in it, when already worked out
    // (the split is valid until the next mend_prepare on this thread).
    bool line_split_ready;
    MendText line_split;
    uint64_t line_possible;
};
thread_local Work W;
bool FastPath = true;

uint64_t fnv1a(const uint8_t* s, int32_t n) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < n; i++) h = (h ^ s[i]) * 1099511628211ull;
    return h;
}

// The bytes of 0x80 or above in s, eight at a time.
int32_t count_high(const uint8_t* s, int32_t n) {
    int32_t k = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        // Each byte's top bit brought down to its lowest, then the eight added up in the top
        // byte (a multiply: no popcount instruction in the baseline x86-64 set).
        k += int32_t((((w & 0x8080808080808080ull) >> 7) * 0x0101010101010101ull) >> 56);
    }
    for (; i < n; i++) k += s[i] >> 7;
    return k;
}

bool all_ascii(const uint8_t* s, int32_t n) {
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, s + i, 8);
        if (w & 0x8080808080808080ull) return false;
    }
    for (; i < n; i++)
        if (s[i] >= 0x80) return false;
    return true;
}

int32_t ascii_letters(const uint8_t* s, int32_t n) {
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++) k += (s[i] | 0x20) >= 'a' && (s[i] | 0x20) <= 'z';
    return k;
}

int32_t count_ascii(const uint8_t* s, int32_t n) { return n - count_high(s, n); }

// True when the line's non-ASCII characters, two or more, each stand alone between spaces,
// punctuation or digits: a list of characters (a symbol table, a keyboard map) that gives the
// model no words to judge its readings by. Such a line is left as it is: mojibake rarely looks
// like that (UTF-8 read in a single-byte set leaves runs of two or more characters). UTF-8 read
// in a double-byte set leaves one ideograph or Hangul syllable per sequence, so an accented
// word alone ("è", "à") becomes one alone: those are not taken as a list, nor are a control
// character, a private-use one or U+FFFD.
bool characters_stand_alone(const uint16_t* sym, int32_t n) {
    const int32_t bad = text_model_script_bad();
    int32_t alone = 0;
    for (int32_t i = 1; i + 1 < n; i++) {
        if (text_model_symbol_ascii(sym[i])) continue;
        const int32_t script = text_model_symbol_script(sym[i]);
        if (script == bad || text_model_script_double_byte(script)) return false;
        for (const uint16_t side : {sym[i - 1], sym[i + 1]})
            if (!text_model_symbol_ascii(side) || text_model_symbol_ascii_letter(side)) return false;
        alone++;
    }
    return alone >= 2;
}

// True when the line lists an alphabet: six or more ASCII letters in the order of their code
// points (abcdef, ABCDEF), maybe with other letters of the language between them ("aáäbcčdďe"),
// as a keyboard map, a font sample or a table of characters does. The model has no words to
// judge its readings by either.
bool lists_an_alphabet(const uint8_t* text, int32_t len) {
    int32_t run = 0;
    uint8_t last = 0;  // the last ASCII character
    for (int32_t i = 0; i < len; i++) {
        const uint8_t b = text[i];
        if (b >= 0x80) continue;  // a byte of a character outside ASCII: passed over
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        run = !letter ? 0 : run > 0 && b == last + 1 ? run + 1 : 1;
        last = b;
        if (run >= 6) return true;
    }
    return false;
}

// True when a character outside ASCII comes three times in a row ("───", "ØØØ", "NÃÃÃO"): a
// rule, a drawing or emphasis. Text of one legacy page shown as another does not look like that
// (it takes a letter tripled in the text), and such a line's legacy readings are not tried: each
// run becomes a run of some letter that a model of another language likes better.
bool repeats_a_character(const uint8_t* text, int32_t len) {
    int32_t run = 0;
    uint32_t last = 0;
    for (int32_t i = 0; i < len;) {
        int32_t used = 1;
        const uint32_t cp = text[i] < 0x80 ? text[i] : charconv_utf8_decode(text + i, len - i, &used);
        run = cp >= 0x80 && cp == last ? run + 1 : 1;
        last = cp;
        if (run >= 3 && cp != 0xFFFFFFFFu) return true;
        i += used > 0 ? used : 1;
    }
    return false;
}

int32_t steps_cost(const RepairStep* steps, int32_t n) {
    int32_t c = n > 1 ? (n - 1) * PRIOR_EXTRA_STEP : 0;
    for (int32_t i = 0; i < n; i++) c += Pages.accident[steps[i].encoding];
    return c;
}

// Keeps a reading priced at that cost under that model. Returns its index in W.cands.
int32_t keep_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                       int32_t cost, int32_t model, bool latin) {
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

// Scores a reading unless a drop rule or the bound removes it (then false).
bool score_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                     int32_t extra, const SearchPage* saved, Pricing pricing, bool may_give_up,
                     Scored* out) {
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

// Scores and keeps a reading unless a drop rule or the bound removes it. Returns its index in
// W.cands, or -1.
int32_t add_candidate(const uint8_t* text, int32_t len, const RepairStep* steps, int32_t nsteps,
                      int32_t extra, const SearchPage* saved = nullptr,
                      Pricing pricing = PRICE_SHARED, bool may_give_up = false) {
    Scored s;
    if (!score_candidate(text, len, steps, nsteps, extra, saved, pricing, may_give_up, &s))
        return -1;
    return keep_candidate(text, len, steps, nsteps, s.cost, s.model, s.latin);
}

void ensure_room(int32_t len) {
    size_t need = size_t(len) * 4 + 64;
    if (W.out.size() < need) W.out.resize(need);
    if (W.bytes.size() < need) W.bytes.resize(need);
    if (W.scratch.size() < need) W.scratch.resize(need);
}

void mend_layers(int32_t from, const RepairStep* steps, int32_t nsteps, int32_t extra);

// True when mend page p cannot turn the text into another (not in `possible`), is not the one
// page mended through, or is not the page that mended part of the text in the layer before.
// What a partial mend left of the text did not read as UTF-8 in that page, so only the
// characters it made can hold another layer of the same accident (`cafÃ©` beside a clean `é`);
// any other page would read two accidents into one line.
bool page_passed_over(int32_t p, uint64_t possible, int32_t partial_page) {
    const SearchPage& page = Pages.mend[p];
    return (p < 64 && ((possible >> p) & 1) == 0) ||
           (W.only_page >= 0 && page.index != W.only_page) ||
           (partial_page >= 0 && page.index != partial_page);
}

// The LAYER_FANOUT cheapest readings of a layer, from which the next layer of repairs goes on.
struct Cheapest {
    struct Entry {
        int32_t index;  // in W.cands
        int32_t cost;
    } at[LAYER_FANOUT];
    int32_t count = 0;

    void offer(int32_t k) {
        const int32_t cost = W.cands[size_t(k)].cost;
        if (count < LAYER_FANOUT) {
            at[count++] = {k, cost};
            return;
        }
        int32_t worst = 0;
        for (int32_t i = 1; i < count; i++)
            if (at[i].cost > at[worst].cost) worst = i;
        if (cost < at[worst].cost) at[worst] = {k, cost};
    }

    // The dearer of the LAYER_FANOUT kept.
    int32_t dearest() const {
        int32_t most = at[0].cost;
        for (int32_t i = 1; i < count; i++) most = std::max(most, at[i].cost);
        return most;
    }

    void mend_each(int32_t extra) const {
        for (int32_t i = 0; i < count; i++) {
            const RepairCandidate c = W.cands[size_t(at[i].index)];
            mend_layers(at[i].index, c.steps, c.nsteps, extra);
        }
    }
};

// One layer of UTF-8-read-as-a-page repairs of the text held by candidate `from` (or of the
// line when from is -1), then the next layers from the cheapest that still hold non-ASCII text.
void mend_layers(int32_t from, const RepairStep* steps, int32_t nsteps, int32_t extra) {
    if (nsteps >= REPAIR_MAX_STEPS) return;
    Cheapest next;
    RepairStep st[REPAIR_MAX_STEPS];
    if (nsteps > 0) std::memcpy(st, steps, sizeof(RepairStep) * size_t(nsteps));
    // The source is copied out of the arena, which moves as it grows.
    const uint8_t* src = from < 0 ? W.input : W.arena.data() + W.cands[size_t(from)].offset;
    const int32_t len = from < 0 ? W.input_len : W.cands[size_t(from)].len;
    std::vector<uint8_t>& text = W.source[nsteps];
    text.assign(src, src + len);
    ensure_room(len);
    const bool ready = from < 0 && W.line_split_ready;
    const MendText split = ready ? W.line_split : mend_prepare(text.data(), len);
    const uint64_t possible =
        !FastPath ? ~uint64_t(0) : ready ? W.line_possible : mend_pages_possible(split);
    W.line_split_ready = false;
    const int32_t partial_page =
        nsteps > 0 && steps[nsteps - 1].partial ? steps[nsteps - 1].encoding : -1;
    for (int32_t p = 0, nbsp = MEND_NBSP_SPACE; p < Pages.mend_count;) {
        const SearchPage& page = Pages.mend[p];
        if (page_passed_over(p, possible, partial_page)) {
            p++;
            continue;
        }
        MendResult m = page.single_byte
                           ? mend_single_byte(page.encoding, page.sloppy, split, W.out.data(), nbsp)
                           : mend_runs(page.encoding, text.data(), len, W.out.data(),
                                       W.scratch.data(), int32_t(W.scratch.size()));
        // A lost no-break space is read both ways: as the space it became, and dropped.
        if (nbsp == MEND_NBSP_SPACE && page.single_byte && (m.lost_nbsp > 0 || m.drop_chance)) {
            nbsp = MEND_NBSP_DROPPED;
        } else {
            nbsp = MEND_NBSP_SPACE;
            p++;
        }
        if (m.len < 0) continue;
        st[nsteps] = {OP_ENCODE, uint8_t(m.kept > 0), page.index};
        int32_t k = add_candidate(W.out.data(), m.len, st, nsteps + 1,
                                  extra + m.lost_nbsp * PRIOR_LOST_NBSP + m.lossy * PRIOR_LOSSY +
                                      (m.kept > 0 ? PRIOR_PARTIAL : 0));
        if (k < 0 || m.repaired == 0 || nsteps + 1 >= REPAIR_MAX_STEPS ||
            all_ascii(W.arena.data() + W.cands[size_t(k)].offset, W.cands[size_t(k)].len))
            continue;
        next.offer(k);
    }
    next.mend_each(extra);
}

// True when some everyday page the search mends through would turn the line into another text
// without taking a no-break space as lost: the cheap test of REPAIR_MENDS, before anything is
// scored (an exotic set or a lost no-break space alone never outweighs its prior on such text).
bool any_mend(const uint8_t* line, int32_t len) {
    ensure_room(len);
    const MendText split = mend_prepare(line, len);
    const uint64_t possible = FastPath ? mend_pages_possible(split) : ~uint64_t(0);
    for (int32_t p = 0; p < Pages.mend_count; p++) {
        const SearchPage& page = Pages.mend[p];
        if ((page.accident >= PRIOR_EXOTIC && W.only_page < 0) || page_passed_over(p, possible, -1))
            continue;
        const MendResult m =
            page.single_byte
                ? mend_single_byte(page.encoding, page.sloppy, split, W.out.data(), MEND_NBSP_NONE)
                : mend_runs(page.encoding, line, len, W.out.data(), W.scratch.data(),
                            int32_t(W.scratch.size()));
        // A reading counts when add_candidate would keep it: not empty, not the line itself,
        // not all ASCII.
        if (m.len > 0 && !(m.len == len && std::memcmp(W.out.data(), line, size_t(len)) == 0) &&
            !all_ascii(W.out.data(), m.len))
            return true;
    }
    return false;
}

int32_t encode_into(const SearchPage& page, const uint8_t* text, int32_t len, uint8_t* out,
                    int32_t out_size);

// True when no reading of the UTF-8 line can differ from it: no mend page could hold a UTF-8
// sequence in it, and it cannot be written into any page legacy text is shown in. Such a line
// (Devanagari, Ethiopic, Georgian text...) needs no scoring at all. Keeps the line's split for
// the search when a reading is possible.
bool no_reading_possible(const uint8_t* line, int32_t len) {
    ensure_room(len);
    int32_t shown_at = -1;
    for (int32_t k = 0; k < Pages.pair_count; k++) {
        if (Pages.pairs[k].shown == shown_at) continue;
        shown_at = Pages.pairs[k].shown;
        if (encode_into(Pages.legacy[shown_at], line, len, W.bytes.data(),
                        int32_t(W.bytes.size())) > 0)
            return false;
    }
    W.line_split = mend_prepare(line, len);
    W.line_possible = mend_pages_possible(W.line_split);
    W.line_split_ready = true;
    return W.line_possible == 0;
}

// Encodes the UTF-8 text into a page (sloppy where the page allows); -1 on failure.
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

// The characters of UTF-8 text (a byte that is not well-formed is one character, 0xFFFFFFFF).
void characters_of(const uint8_t* text, int32_t len, std::vector<uint32_t>& out) {
    out.clear();
    for (int32_t i = 0; i < len;) {
        int32_t used = 1;
        out.push_back(text[i] < 0x80 ? text[i] : charconv_utf8_decode(text + i, len - i, &used));
        i += used > 0 ? used : 1;
    }
}

// True when a reading of the line through single-byte pages changes only characters that stand
// apart from letters (a lone "³", "®" or "ª" by a digit or a space; not a C1 control): a symbol
// annotated in words gives no word to judge the reading by. Legacy text shown in a wrong page
// changes letters inside its words.
// True when the line's character at `at` stands apart from letters (and is no C1 control,
// which is what Windows-1252 text read as Latin-1 shows).
bool stands_apart(size_t at) {
    const std::vector<uint32_t>& line = W.line_chars;
    return !(line[at] >= 0x80 && line[at] <= 0x9F) &&
           !(at > 0 && text_model_letter(line[at - 1])) &&
           !(at + 1 < line.size() && text_model_letter(line[at + 1]));
}

bool changes_only_lone_characters(const uint8_t* reading, int32_t len) {
    const std::vector<uint32_t>& line = W.line_chars;
    const size_t n = line.size();
    size_t at = 0;
    bool changed = false;
    for (int32_t i = 0; i < len; at++) {
        int32_t used = 1;
        const uint32_t cp =
            reading[i] < 0x80 ? reading[i] : charconv_utf8_decode(reading + i, len - i, &used);
        i += used > 0 ? used : 1;
        if (at >= n) return false;
        if (cp == line[at]) continue;
        if (!stands_apart(at)) return false;
        changed = true;
    }
    return changed && at == n;
}

// What became of a legacy reading looked at in place.
enum InPlace { IN_PLACE_DROPPED, IN_PLACE_PRICED, IN_PLACE_WHOLE };

// The reading of the line through a pair of single-byte pages, priced from the line's symbols
// with those of its changed characters put in, without writing it out: dropped (no reading, the
// line itself, a list of lone characters, or dearer than the bound), priced (*cost with the
// steps' priors, *model), or to be looked at whole (it makes ASCII, or a run of three). `bytes`
// are the line written into the shown page, one per character.
InPlace legacy_reading_in_place(const SearchPage& saved, const RepairStep* steps,
                                const uint8_t* bytes, int32_t n, int32_t* cost, int32_t* model) {
    const std::vector<uint32_t>& line = W.line_chars;
    // Each character is one symbol between the line boundaries: well-formed UTF-8, and no
    // character three times in a row (such lines have no legacy readings).
    if (size_t(n) != line.size() || W.line_symbol_count != n + 2) return IN_PLACE_WHOLE;
    W.changes.clear();
    // The reading's character at j (U+FFFD for an undefined byte).
    const auto read = [&](int32_t j) {
        const uint32_t cp = saved.encoding->to_unicode[bytes[j]];
        return cp == 0xFFFD && saved.sloppy && bytes[j] >= 0x80 && bytes[j] <= 0x9F ? bytes[j]
                                                                                   : cp;
    };
    // ASCII reads as itself in every legacy page.
    const auto at = [&](int32_t j) { return line[size_t(j)] < 0x80 ? line[size_t(j)] : read(j); };
    bool lone = true;
    for (const int32_t k : W.line_high) {
        const uint32_t cp = read(k);
        if (cp == 0xFFFD) return IN_PLACE_DROPPED;  // an undefined byte: no reading
        if (cp == line[size_t(k)]) continue;
        // A reading that makes ASCII, or a run of three, is left to the full test.
        if (cp < 0x80) return IN_PLACE_WHOLE;
        // (A run of three through k has a neighbour of k the same as it.)
        if ((k > 0 && at(k - 1) == cp) || (k + 1 < n && at(k + 1) == cp))
            for (int32_t from = std::max(0, k - 2); from <= k && from + 2 < n; from++)
                if (at(from) == at(from + 1) && at(from + 1) == at(from + 2))
                    return IN_PLACE_WHOLE;
        lone = lone && stands_apart(size_t(k));
        W.changes.push_back({k + 1, text_model_symbol(cp)});
    }
    // The line itself, or only characters standing apart from letters changed.
    if (W.changes.empty() || lone) return IN_PLACE_DROPPED;
    const int32_t fixed = steps_cost(steps, 2);
    if (fixed > W.bound) return IN_PLACE_DROPPED;
    const int32_t price = price_reading_changed(W.changes.data(), int32_t(W.changes.size()),
                                                W.bound - fixed, &saved,
                                                saved.latin_languages ? PRICE_FULL : PRICE_SHARED,
                                                model);
    if (*model < 0 || price + fixed > W.bound) return IN_PLACE_DROPPED;
    *cost = price + fixed;
    return IN_PLACE_PRICED;
}

// Text saved in one legacy page and shown as another: write it into the page it was shown as
// and read the bytes as the page it was saved in, for the pairs people meet.
void legacy_pairs() {
    characters_of(W.input, W.input_len, W.line_chars);
    W.line_high.clear();
    for (size_t k = 0; k < W.line_chars.size(); k++)
        if (W.line_chars[k] >= 0x80) W.line_high.push_back(int32_t(k));
    int32_t shown_at = -1, n = 0;
    for (int32_t k = 0; k < Pages.pair_count; k++) {
        const SearchPage& shown = Pages.legacy[Pages.pairs[k].shown];
        const SearchPage& saved = Pages.legacy[Pages.pairs[k].saved];
        if (Pages.pairs[k].shown != shown_at) {
            shown_at = Pages.pairs[k].shown;
            ensure_room(W.input_len);
            n = encode_into(shown, W.input, W.input_len, W.bytes.data(), int32_t(W.bytes.size()));
            if (n > 0 && (all_ascii(W.bytes.data(), n) || charconv_is_valid_utf8(W.bytes.data(), n)))
                n = 0;
        }
        if (n <= 0) continue;
        RepairStep st[2] = {{OP_ENCODE, 0, shown.index}, {OP_DECODE, 0, saved.index}};
        int32_t cost = 0, model = -1;
        const InPlace in_place = FastPath && shown.single_byte && saved.single_byte
                                     ? legacy_reading_in_place(saved, st, W.bytes.data(), n,
                                                               &cost, &model)
                                     : IN_PLACE_WHOLE;
        if (in_place == IN_PLACE_DROPPED) continue;
        int32_t m = decode_from(saved, W.bytes.data(), n, W.out.data(), int32_t(W.out.size()));
        if (in_place == IN_PLACE_PRICED) {
            keep_candidate(W.out.data(), m, st, 2, cost, model, false);
            continue;
        }
        if (m <= 0 || (shown.single_byte && saved.single_byte &&
                       changes_only_lone_characters(W.out.data(), m)))
            continue;
        add_candidate(W.out.data(), m, st, 2, 0, &saved,
                      saved.latin_languages ? PRICE_FULL : PRICE_SHARED);
    }
}

// The weight of reading raw bytes in a page other than the file's.
int32_t other_than_file(const SearchPage& page) {
    return W.file_page >= 0 && !W.input_utf8 && page.index != W.file_page ? PRIOR_OTHER_THAN_FILE
                                                                         : 0;
}

int32_t raw_decode_discount(int32_t accident) {
    return accident <= PRIOR_RAW_LEVEL ? accident - accident / 4 : 0;
}

// Raw bytes read in each encoding (priced in full: the pages of Latin text differ in a few
// letters), and further layers from the cheapest few readings that still hold non-ASCII text.
void decode_all() {
    const int32_t extra = W.input_utf8 ? PRIOR_DECODE_UTF8 : 0;
    // Only the chosen reading is wanted of bytes that are not UTF-8 (top 1): every reading of
    // them is held to the same margin, so the one written is the cheapest if it wins. A reading
    // dearer than the cheapest so far, and than both readings the next layer would go on from,
    // can change nothing, and is given up once priced past that. The likelier pages are read
    // first, so that the bound falls early; the readings are kept in the pages' own order, as
    // they would be read one after another.
    const bool pruned = W.top == 1 && !W.input_utf8;
    int32_t cheapest = COST_UNBOUNDED;
    for (size_t i = 1; i < W.cands.size(); i++) cheapest = std::min(cheapest, W.cands[i].cost);
    const int32_t listing_bound = W.bound;
    static_assert(LAYER_FANOUT == 2);
    int32_t two[LAYER_FANOUT], held = 0;  // the cheapest that the next layer may go on from
    W.decode_scores.resize(size_t(Pages.decode_count));
    ensure_room(W.input_len);
    // The file's page, when its raw lines were decided to be in one, before the others.
    int16_t order[std::size(Pages.decode_order)];
    std::copy(Pages.decode_order, Pages.decode_order + Pages.decode_count, order);
    for (int32_t k = 1; k < Pages.decode_count; k++)
        if (W.file_page >= 0 && Pages.decode[order[k]].index == W.file_page)
            std::rotate(order, order + k, order + k + 1);
    for (int32_t k = 0; k < Pages.decode_count; k++) {
        const int32_t p = order[k];
        const SearchPage& page = Pages.decode[p];
        DecodeScore& d = W.decode_scores[size_t(p)];
        d.len = -1;
        uint8_t* out = W.out.data();
        const int32_t n = decode_from(page, W.input, W.input_len, out, int32_t(W.out.size()));
        if (n <= 0) continue;
        RepairStep st[1] = {{OP_DECODE, 0, page.index}};
        if (pruned)
            W.bound = std::min(listing_bound,
                               std::max(cheapest, std::min(held == LAYER_FANOUT
                                                               ? std::max(two[0], two[1])
                                                               : COST_UNBOUNDED,
                                                           cheapest + FANOUT_SLACK)));
        // Raw bytes of a legacy file are no accident: the page is whatever the file was saved
        // in, so the everyday pages weigh a quarter of their prior and the exotic sets all of it;
        // when the file's raw lines were decided to be in a page, any other weighs more.
        const int32_t raw = W.input_utf8 ? 0 : raw_decode_discount(page.accident);
        const bool kept = score_candidate(out, n, st, 1, extra - raw + other_than_file(page),
                                          nullptr, PRICE_FULL, pruned, &d.score);
        W.bound = listing_bound;
        if (!kept) continue;
        d.len = n;
        cheapest = std::min(cheapest, d.score.cost);
        // (Of such bytes only readings that hold non-ASCII text are kept, and the next layer
        // may go on from each.)
        if (!W.input_utf8 && !all_ascii(out, n)) {
            if (held < LAYER_FANOUT) {
                two[held++] = d.score.cost;
            } else {
                int32_t* worst = two[0] >= two[1] ? &two[0] : &two[1];
                *worst = std::min(*worst, d.score.cost);
            }
        }
    }
    Cheapest next;
    for (int32_t p = 0; p < Pages.decode_count; p++) {
        const DecodeScore& d = W.decode_scores[size_t(p)];
        if (d.len < 0) continue;
        // Read again: reading costs little beside pricing.
        uint8_t* out = W.out.data();
        decode_from(Pages.decode[p], W.input, W.input_len, out, int32_t(W.out.size()));
        RepairStep st[1] = {{OP_DECODE, 0, Pages.decode[p].index}};
        const int32_t k =
            keep_candidate(out, d.len, st, 1, d.score.cost, d.score.model, d.score.latin);
        if (!W.input_utf8 && !all_ascii(out, d.len) && d.score.cost <= cheapest + FANOUT_SLACK)
            next.offer(k);
    }
    next.mend_each(extra);
}

// UTF-8 with bytes of a legacy page mixed in: the well-formed sequences kept, every other byte
// read in the page.
void mixed_decode() {
    for (int32_t p = 0; p < Pages.legacy_count; p++) {
        const SearchPage& page = Pages.legacy[p];
        if (!page.single_byte || page.accident > 600) continue;
        ensure_room(W.input_len);
        uint8_t* out = W.out.data();
        int32_t o = 0, sequences = 0;
        bool ok = true;
        for (int32_t i = 0; i < W.input_len && ok;) {
            int32_t used = 1;
            if (W.input[i] >= 0x80 &&
                charconv_utf8_decode(W.input + i, W.input_len - i, &used) != 0xFFFFFFFFu) {
                std::memcpy(out + o, W.input + i, size_t(used));
                o += used;
                i += used;
                sequences++;
                continue;
            }
            int32_t n = decode_single_byte(page.encoding, page.sloppy, W.input + i, 1, out + o);
            if (n < 0) ok = false;
            o += n;
            i += 1;
        }
        if (!ok || sequences == 0) continue;
        RepairStep st[1] = {{OP_DECODE, 1, page.index}};
        add_candidate(out, o, st, 1, other_than_file(page));
    }
}

// The line as its only reading, unscored (cost 0), for well-formed UTF-8 no reading can differ
// from.
RepairResult the_line_alone(const uint8_t* line, int32_t len) {
    W.input_utf8 = 1;
    W.arena.insert(W.arena.end(), line, line + len);
    W.cands.push_back({0, len, 0, 0, -1, {}, 0});
    return {W.arena.data(), W.cands.data(), 1, 1};
}

}  // namespace

void repair_setup() {
    text_model_init();
    search_pages_setup();
    line_memo_forget_all();
}

void repair_use_fast_path(bool on) {
    FastPath = on;
    line_memo_forget_all();
}

RepairResult repair_line(const uint8_t* line, int32_t len, int32_t top, RepairScope scope,
                         int32_t page, int32_t file_page) {
    // The arena always has memory, so that even an empty line's text is a valid pointer.
    if (W.arena.capacity() == 0) W.arena.reserve(256);
    W.arena.clear();
    W.cands.clear();
    W.input = line;
    W.input_len = len;
    W.input_ascii_count = count_ascii(line, len);
    W.input_ascii = W.input_ascii_count == len;
    const int32_t want_top = top < 1 ? 1 : top;
    W.top = want_top;
    // ASCII reads the same in every set the search tries: no reading can differ from it, so
    // it is neither scored nor searched (its cost is given as 0).
    if (FastPath && W.input_ascii) return the_line_alone(line, len);
    W.input_utf8 = charconv_is_valid_utf8(line, len);
    // Only UTF-8 can be mended; other bytes are searched in full.
    const bool mends_only = scope == REPAIR_MENDS && W.input_utf8;
    W.only_page = mends_only ? page : -1;
    W.file_page = W.input_utf8 ? -1 : file_page;
    W.line_split_ready = false;
    if (mends_only && !any_mend(line, len)) return the_line_alone(line, len);
    if (FastPath && W.input_utf8 && !mends_only && no_reading_possible(line, len))
        return the_line_alone(line, len);
    // A line seen lately on this thread has its readings already (for this scope).
    const int32_t memo_key = (want_top & 0xFFFF) | (mends_only ? (W.only_page + 2) << 16 : 0) |
                             (W.file_page >= 0 ? (W.file_page + 1) << 24 : 0);
    if (line_memo_find(line, len, memo_key, W.arena, W.cands, &W.input_utf8))
        return {W.arena.data(), W.cands.data(), int32_t(W.cands.size()), W.input_utf8};

    RepairCandidate self = {0, len, 0, 0, -1, {}, 0};
    W.arena.insert(W.arena.end(), line, line + len);
    const LinePrice price = price_line(line, len);
    self.cost = price.cost;
    self.model = int16_t(price.model);
    W.line_symbol_count = price.symbol_count;
    W.cands.push_back(self);
    W.bound = self.cost + LISTING_SLACK;
    if (W.input_utf8 && (characters_stand_alone(price.symbols, price.symbol_count) ||
                         lists_an_alphabet(line, len))) {
        // A list of characters: left as it is.
    } else if (W.input_utf8) {
        mend_layers(-1, nullptr, 0, 0);
        // Text in one legacy page shown as another is tried unless a UTF-8 repair of the
        // whole line is clearly better than the line: its readings are many and costly.
        bool repaired = false;
        for (size_t i = 1; i < W.cands.size() && !repaired; i++) {
            const RepairCandidate& c = W.cands[i];
            repaired = repair_wins(self.cost, c) && !c.steps[c.nsteps - 1].partial;
        }
        if (!repaired && !mends_only && !repeats_a_character(line, len)) {
            // Only readings cheaper than the line matter here.
            W.bound = self.cost;
            legacy_pairs();
        }
    } else {
        mixed_decode();
        decode_all();
    }

    // Best first; a text reached in several ways keeps its cheapest way. The line itself comes
    // first unless a repair undercuts it by the margin.
    std::vector<RepairCandidate>& c = W.cands;
    std::stable_sort(c.begin() + 1, c.end(),
                     [](const RepairCandidate& a, const RepairCandidate& b) {
                         return a.cost < b.cost;
                     });
    W.hashes.clear();
    W.hashes.push_back(fnv1a(W.arena.data(), len));
    size_t kept = 1;
    const size_t want = size_t(top < 1 ? 1 : top);
    for (size_t i = 1; i < c.size(); i++) {
        uint64_t h = fnv1a(W.arena.data() + c[i].offset, c[i].len);
        bool dup = false;
        for (size_t j = 0; j < kept && !dup; j++)
            dup = W.hashes[j] == h && c[j].len == c[i].len &&
                  std::memcmp(W.arena.data() + c[j].offset, W.arena.data() + c[i].offset,
                              size_t(c[i].len)) == 0;
        if (dup) continue;
        W.hashes.push_back(h);
        c[kept++] = c[i];
    }
    c.resize(kept);
    // c[0] is the line; c[1..] the repairs by cost. The chosen repair goes first, and the line
    // after the readings no dearer than it.
    const int32_t chosen = repair_choice(c.data(), int32_t(c.size()));
    if (chosen > 0) {
        const RepairCandidate line_itself = c[0], repair = c[size_t(chosen)];
        c.erase(c.begin() + chosen);
        c.erase(c.begin());
        const auto at = std::upper_bound(
            c.begin(), c.end(), line_itself.cost,
            [](int32_t cost, const RepairCandidate& x) { return cost < x.cost; });
        c.insert(at, line_itself);
        c.insert(c.begin(), repair);
    }
    if (c.size() > want) c.resize(want);
    line_memo_store(line, len, memo_key, W.arena, c, W.input_utf8);
    return {W.arena.data(), c.data(), int32_t(c.size()), W.input_utf8};
}

int32_t repair_margin(const RepairCandidate& c) {
    // Windows-1252 text read as Latin-1 leaves C1 controls, which clean text never holds: their
    // reading weighs as mending does.
    static const int32_t latin1 = encoding_index("ISO-8859-1"),
                         windows_1252 = encoding_index("Windows-1252"),
                         dos_mac[3] = {encoding_index("CP437"), encoding_index("CP850"),
                                       encoding_index("MacRoman")},
                         cyrillic[6] = {encoding_index("Windows-1251"), encoding_index("KOI8-R"),
                                        encoding_index("KOI8-U"), encoding_index("CP866"),
                                        encoding_index("ISO-8859-5"),
                                        encoding_index("MacCyrillic")};
    const auto is_cyrillic = [](int32_t e) {
        return std::find(std::begin(cyrillic), std::end(cyrillic), e) != std::end(cyrillic);
    };
    if (c.nsteps == 2 && c.steps[0].op == OP_ENCODE && c.steps[1].op == OP_DECODE) {
        const int32_t saved = c.steps[1].encoding;
        if (c.steps[0].encoding == latin1 && saved == windows_1252) return REPAIR_MARGIN_MEND;
        if (saved == dos_mac[0] || saved == dos_mac[1] || saved == dos_mac[2])
            return REPAIR_MARGIN_DOS_MAC;
        if (is_cyrillic(c.steps[0].encoding) && is_cyrillic(saved)) return REPAIR_MARGIN_CYRILLIC;
    }
    bool wide = false;
    for (int32_t i = 0; i < c.nsteps; i++) {
        if (c.steps[i].op != OP_ENCODE) return REPAIR_MARGIN;
        wide = wide || east_asian_kind(encodings[c.steps[i].encoding].descriptor.kind);
    }
    return !wide ? REPAIR_MARGIN_MEND : c.latin ? REPAIR_MARGIN_MEND_WIDE_LATIN
                                                : REPAIR_MARGIN_MEND_WIDE;
}

int32_t repair_choice(const RepairCandidate* c, int32_t n) {
    for (int32_t i = 1; i < n; i++)
        if (repair_wins(c[0].cost, c[i])) return i;
    return 0;
}

const char* repair_encoding_name(const RepairStep& step) {
    return encodings[step.encoding].descriptor.name;
}

int32_t repair_explain(const RepairCandidate& c, int32_t input_utf8, char* buf, int32_t size) {
    std::string t;
    const RepairStep* s = c.steps;
    const int32_t n = c.nsteps;
    auto name = [&](int32_t i) { return std::string(repair_encoding_name(s[i])); };
    if (n == 0) {
        t = "unchanged";
    } else if (n == 2 && s[0].op == OP_ENCODE && s[1].op == OP_DECODE) {
        t = name(1) + " text shown as " + name(0) + ", then saved as UTF-8";
    } else if (n == 1 && s[0].op == OP_DECODE) {
        if (s[0].partial) t = "UTF-8 with " + name(0) + " bytes mixed in";
        else if (input_utf8) t = name(0) + " text that also reads as UTF-8";
        else t = name(0) + " text, not UTF-8";
    } else {
        // A run of "written into a page, read as UTF-8" steps, maybe after a decode: the last
        // step undoes the first accident.
        int32_t first = s[0].op == OP_DECODE ? 1 : 0;
        bool partial = false;
        for (int32_t i = first; i < n; i++) partial = partial || s[i].partial;
        t = "UTF-8 read as " + name(n - 1);
        for (int32_t i = n - 2; i >= first; i--) t += ", saved as UTF-8 and read as " + name(i);
        t += first == 1 ? ", then saved as " + name(0) : ", then saved as UTF-8";
        if (partial) t += " (part of the line)";
    }
    int32_t len = int32_t(t.size()) < size - 1 ? int32_t(t.size()) : size - 1;
    if (len < 0) return 0;
    std::memcpy(buf, t.data(), size_t(len));
    buf[len] = '\0';
    return len;
}
