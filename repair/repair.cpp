// The search of one line (the lines it passes unsearched, the order of its parts) and the ranking
// of its readings.
#include "repair.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "line_memo.h"
#include "registry.h"
#include "search_state.h"

using namespace repair_search;

namespace {

uint64_t fnv1a(const uint8_t* s, int32_t n) {
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < n; i++) h = (h ^ s[i]) * 1099511628211ull;
    return h;
}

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
// (it takes a letter tripled in the text), and such a line's readings through single-byte pages
// are not tried: each run becomes a run of some letter that a model of another language likes
// better. Double-byte text shown as a single-byte page does repeat a byte (キャン in Shift_JIS is
// 83 4C 83 83 83 93): its readings are.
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

// True when no reading of the UTF-8 line can differ from it: no mend page could hold a UTF-8
// sequence in it, and it cannot be written into any page legacy text is shown in. Such a line
// (Devanagari, Ethiopic, Georgian text...) needs no scoring at all. Keeps the line's split for
// the search when a reading is possible.
bool no_reading_possible(const uint8_t* line, int32_t len) {
    Work& W = search_work();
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

// The line as its only reading, unscored (cost 0), for well-formed UTF-8 no reading can differ
// from.
RepairResult the_line_alone(const uint8_t* line, int32_t len) {
    Work& W = search_work();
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
    Work& W = search_work();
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
        if (!repaired && !mends_only) {
            // Only readings cheaper than the line matter here.
            W.bound = self.cost;
            legacy_pairs(!repeats_a_character(line, len));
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
