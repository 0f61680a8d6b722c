// Text saved in one legacy page and shown as another: each pair of pages people meet, the
// reading priced in place from the line where the pages are single-byte ones.
#include "search_state.h"

#include <algorithm>
#include <cstring>

#include "registry.h"

namespace repair_search {

namespace {

// The characters of UTF-8 text (a byte that is not well-formed is one character, 0xFFFFFFFF).
void characters_of(const uint8_t* text, int32_t len, std::vector<uint32_t>& out) {
    out.clear();
    for (int32_t i = 0; i < len;) {
        int32_t used = 1;
        out.push_back(text[i] < 0x80 ? text[i] : charconv_utf8_decode(text + i, len - i, &used));
        i += used > 0 ? used : 1;
    }
}

// True when the line's character at `at` stands apart from letters (and is no C1 control,
// which is what Windows-1252 text read as Latin-1 shows).
bool stands_apart(size_t at) {
    Work& W = search_work();
    const std::vector<uint32_t>& line = W.line_chars;
    return !(line[at] >= 0x80 && line[at] <= 0x9F) &&
           !(at > 0 && text_model_letter(line[at - 1])) &&
           !(at + 1 < line.size() && text_model_letter(line[at + 1]));
}

// True when a reading of the line through single-byte pages changes only characters that stand
// apart from letters (a lone "³", "®" or "ª" by a digit or a space; not a C1 control): a symbol
// annotated in words gives no word to judge the reading by. Legacy text shown in a wrong page
// changes letters inside its words.
bool changes_only_lone_characters(const uint8_t* reading, int32_t len) {
    Work& W = search_work();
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
    Work& W = search_work();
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

// True when text shown in legacy page `shown` is read as saved in legacy page `saved`.
bool tried_with(int32_t shown, int32_t saved) {
    for (int32_t k = 0; k < Pages.pair_count; k++)
        if (Pages.pairs[k].shown == shown && Pages.pairs[k].saved == saved) return true;
    return false;
}

}  // namespace

// Text saved in one legacy page and shown as another: write it into the page it was shown as
// and read the bytes as the page it was saved in, for the pairs people meet.
void legacy_pairs(bool single_byte) {
    Work& W = search_work();
    characters_of(W.input, W.input_len, W.line_chars);
    W.line_high.clear();
    for (size_t k = 0; k < W.line_chars.size(); k++)
        if (W.line_chars[k] >= 0x80) W.line_high.push_back(int32_t(k));
    int32_t shown_at = -1, n = 0, before = -1, n_before = 0;
    bool as_before = false;
    for (int32_t k = 0; k < Pages.pair_count; k++) {
        const SearchPage& shown = Pages.legacy[Pages.pairs[k].shown];
        const SearchPage& saved = Pages.legacy[Pages.pairs[k].saved];
        if (Pages.pairs[k].shown != shown_at) {
            if (shown_at >= 0) {
                before = shown_at;
                n_before = n;
                W.bytes_before.assign(W.bytes.data(), W.bytes.data() + std::max(n, 0));
            }
            shown_at = Pages.pairs[k].shown;
            ensure_room(W.input_len);
            n = encode_into(shown, W.input, W.input_len, W.bytes.data(), int32_t(W.bytes.size()));
            if (n > 0 && (all_ascii(W.bytes.data(), n) || charconv_is_valid_utf8(W.bytes.data(), n)))
                n = 0;
            // The line written the same into this page as into the one before (Latin-1 and
            // Windows-1252 write most lines alike), whose prior is no higher: a saved page tried
            // with that one reads the same text again, at no lower cost.
            as_before = n > 0 && n == n_before &&
                        std::memcmp(W.bytes.data(), W.bytes_before.data(), size_t(n)) == 0 &&
                        Pages.legacy[before].accident <= shown.accident;
        }
        if (n <= 0 || (as_before && tried_with(before, Pages.pairs[k].saved)) ||
            (saved.single_byte && !single_byte))
            continue;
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

}  // namespace repair_search
