// Encoding detection: the structural facts first, then every reading priced by the model of real
// text, pruned on a prefix under the script backgrounds and decided on a sample under the
// languages of each survivor's script.
#include "repair_detect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "accident_priors.h"
#include "registry.h"
#include "search_setup.h"
#include "tables/detect_tones.h"
#include "text_model.h"

namespace {

// The deciding constants, checked with tools/tune_detect.py on files made from the training
// part's calibration slice (accuracy per set and size, and the margin curve, at these values).
// CONFIDENCE_SCALE is not yet fitted to that curve.
constexpr int32_t SAMPLE_BYTES = 8192;      // bytes judged in full; more only slows the answer
constexpr int32_t PRUNE_BYTES = 768;        // bytes every reading is priced on first
constexpr int32_t KEEP = 6;                 // readings carried from the prune to the full sample
constexpr int32_t PRUNE_MARGIN = 4000;      // hundredths of a bit behind the prune's best
constexpr int32_t LANGUAGE_SYMBOLS = 256;   // symbols a reading's language is chosen on
constexpr int32_t SHORTLIST = 4;            // languages tried on a script's later readings
constexpr int32_t UTF8_DECISIVE = 2;        // multi-byte characters that make UTF-8 a fact
constexpr double CONFIDENCE_SCALE = 400.0;  // hundredths of a bit per unit of the logistic
constexpr int32_t CONTEXT = 8;              // ASCII bytes kept on each side of a sampled run

// Model costs (eighths of a bit) as hundredths of a bit.
inline int32_t hundredths(int32_t eighths) { return int32_t(int64_t(eighths) * 25 / 2); }

// Each single-byte set's bytes as model symbols, built once from the code pages.
struct ByteTable {
    uint16_t symbol[256];
    uint8_t undefined[256];   // no character (a C1 control for a browser's Windows page)
    uint8_t new_ascii[256];   // a byte of 0x80 or above that reads as an ASCII character
};

// Windows-1258 writes Vietnamese tones as combining marks after the letter; the model knows the
// composed letters (its corpus is in NFC), so the pairs are read as one symbol.
struct ToneTable {
    int8_t mark[256];          // which of the tone marks a byte is, or -1
    uint16_t composed[256][5]; // the symbol of a byte's letter with each mark, or 0
};

struct Tables {
    ByteTable bytes[256];     // by registry index; filled for the single-byte sets
    ToneTable tones;          // for windows1258
    int16_t background[64];   // each script's background model
    int16_t utf8 = -1, utf16 = -1, utf16le = -1, utf16be = -1, utf32 = -1, utf32le = -1,
            utf32be = -1, ascii = -1, iso2022jp = -1, windows1252 = -1, windows1258 = -1;
};
Tables Tab;
std::once_flag TabOnce;

int16_t registry_index(const char* name) {
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr; i++)
        if (std::strcmp(encodings[i].descriptor.name, name) == 0) return int16_t(i);
    return -1;
}

void build_tables() {
    uint16_t sym[8];
    uint8_t utf8[4];
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr && i < 256; i++) {
        const charconv_encoding& d = encodings[i].descriptor;
        if (d.kind != CHARCONV_SINGLE_BYTE || d.to_unicode == nullptr) continue;
        ByteTable& t = Tab.bytes[i];
        for (uint32_t b = 0; b < 256; b++) {
            uint32_t cp = d.to_unicode[b];
            t.undefined[b] = cp == 0xFFFD;
            if (cp == 0xFFFD) cp = b;  // the C1 control a browser shows, for the Windows pages
            int32_t n = charconv_utf8_encode(cp, utf8);
            text_model_symbols(utf8, n, sym);
            t.symbol[b] = sym[1];
            t.new_ascii[b] = b >= 0x80 && cp < 0x80;
        }
    }
    for (int32_t s = 0; s < 64; s++) {
        Tab.background[s] = -1;
        const ModelList list = text_model_candidates(s);
        for (int32_t k = 0; k < list.count && Tab.background[s] < 0; k++)
            if (text_model_name(list.models[k])[0] == '*') Tab.background[s] = int16_t(list.models[k]);
        if (Tab.background[s] < 0 && list.count > 0) Tab.background[s] = int16_t(list.models[0]);
    }
    Tab.utf8 = registry_index("UTF-8");
    Tab.utf16 = registry_index("UTF-16");
    Tab.utf16le = registry_index("UTF-16LE");
    Tab.utf16be = registry_index("UTF-16BE");
    Tab.utf32 = registry_index("UTF-32");
    Tab.utf32le = registry_index("UTF-32LE");
    Tab.utf32be = registry_index("UTF-32BE");
    Tab.ascii = registry_index("ASCII");
    Tab.iso2022jp = registry_index("ISO-2022-JP");
    Tab.windows1252 = registry_index("Windows-1252");
    Tab.windows1258 = registry_index("Windows-1258");
    ToneTable& t = Tab.tones;
    std::memset(&t, 0, sizeof t);
    std::memset(t.mark, -1, sizeof t.mark);
    if (Tab.windows1258 < 0) return;
    const uint32_t* page = encodings[Tab.windows1258].descriptor.to_unicode;
    const uint16_t marks[5] = {0x0300, 0x0301, 0x0303, 0x0309, 0x0323};
    for (uint32_t b = 0; b < 256; b++) {
        for (int32_t m = 0; m < 5; m++) {
            if (page[b] == marks[m]) t.mark[b] = int8_t(m);
            for (const DetectTone& row : detect_tones) {
                if (row.base != page[b] || row.mark != marks[m]) continue;
                int32_t n = charconv_utf8_encode(row.composed, utf8);
                text_model_symbols(utf8, n, sym);
                t.composed[b][m] = sym[1];
            }
        }
    }
}

bool enabled(int16_t index) { return index >= 0 && encodings[index].enabled; }

// One way of reading the sample.
struct Reading {
    int16_t encoding;
    int16_t model;
    uint8_t single;          // a single-byte set, read through its ByteTable
    uint8_t sloppy;          // its undefined bytes 0x80..0x9F pass as C1 controls
    int32_t fixed;           // prior and penalties, in hundredths of a bit
    int32_t cost;            // the prune's estimate, then the full judgement
    int32_t slot;            // its symbols' slot once judged in full, else -1
};

struct Scratch {
    std::vector<uint8_t> sample, text;
    std::vector<uint16_t> symbols;
    std::vector<uint16_t> kept[KEEP];
    std::vector<Reading> readings;
};
thread_local Scratch S;

// Windows-1258's symbols, a letter and the tone mark after it being one symbol.
int32_t tone_symbols(const uint8_t* bytes, int32_t len, uint16_t* o, int32_t* new_ascii) {
    const ByteTable& t = Tab.bytes[Tab.windows1258];
    const ToneTable& tones = Tab.tones;
    int32_t n = 0, fresh = 0;
    o[n++] = 0;
    for (int32_t i = 0; i < len; i++) {
        const uint8_t b = bytes[i];
        if (t.undefined[b] && !(b >= 0x80 && b <= 0x9F)) return -1;
        const int32_t m = tones.mark[b];
        if (m >= 0 && i > 0 && tones.composed[bytes[i - 1]][m] != 0 && o[n - 1] == t.symbol[bytes[i - 1]]) {
            o[n - 1] = tones.composed[bytes[i - 1]][m];
            continue;
        }
        o[n++] = t.symbol[b];
        fresh += t.new_ascii[b];
    }
    o[n++] = 0;
    *new_ascii = fresh;
    return n;
}

// The model symbols of bytes read as one encoding into out, or -1 when they are not well-formed
// in it. new_ascii counts the bytes of 0x80 and above that became ASCII characters.
int32_t read_symbols(const Reading& r, const uint8_t* bytes, int32_t len,
                     std::vector<uint16_t>& out, int32_t* new_ascii) {
    *new_ascii = 0;
    if (out.size() < size_t(len) + 2) out.resize(size_t(len) + 2);
    if (r.single && r.encoding == Tab.windows1258) return tone_symbols(bytes, len, out.data(), new_ascii);
    if (r.single) {
        const ByteTable& t = Tab.bytes[r.encoding];
        uint16_t* o = out.data();
        int32_t n = 0, fresh = 0;
        o[n++] = 0;
        for (int32_t i = 0; i < len; i++) {
            const uint8_t b = bytes[i];
            if (t.undefined[b] && !(r.sloppy && b >= 0x80 && b <= 0x9F)) return -1;
            o[n++] = t.symbol[b];
            fresh += t.new_ascii[b];
        }
        o[n++] = 0;
        *new_ascii = fresh;
        return n;
    }
    if (S.text.size() < size_t(len) * 4 + 16) S.text.resize(size_t(len) * 4 + 16);
    int32_t errors = 0;
    const int32_t n = charconv_decode(&encodings[r.encoding].descriptor, bytes, len, S.text.data(),
                                      int32_t(S.text.size()), 0, &errors);
    if (n < 0 || errors) return -1;
    if (out.size() < size_t(n) + 2) out.resize(size_t(n) + 2);
    return text_model_symbols(S.text.data(), n, out.data());
}

// The languages the first reading of a script found likeliest: the readings after it in that
// script differ from it in a few characters, and are judged under the same few languages.
struct Shortlist {
    int32_t script = -1;
    int32_t count = 0;
    int32_t models[SHORTLIST];
};

// The cost of the symbols under the best of the models of their main script, the language being
// chosen on a prefix when the text is long, or among the shortlist of a reading before them.
int32_t judge(const uint16_t* sym, int32_t count, int32_t bound, Shortlist& shortlist,
              int16_t* model) {
    const int32_t script = text_model_main_script(sym, count);
    ModelList list = text_model_candidates(script);
    uint16_t mine[SHORTLIST];
    if (shortlist.script == script) {
        for (int32_t k = 0; k < shortlist.count; k++) mine[k] = uint16_t(shortlist.models[k]);
        list = {mine, shortlist.count};
    }
    const bool choose = shortlist.script != script;
    const int32_t probe = std::min(count, LANGUAGE_SYMBOLS);
    int32_t best = TEXT_MODEL_UNBOUNDED, chosen = -1;
    int32_t kept = 0, costs[SHORTLIST];
    int32_t models[SHORTLIST];
    for (int32_t k = 0; k < list.count; k++) {
        // While choosing the shortlist a model must beat its last member, not only the best.
        const int32_t worst = kept == SHORTLIST ? costs[SHORTLIST - 1] : TEXT_MODEL_UNBOUNDED;
        const int32_t limit = choose ? worst : probe == count ? std::min(best, bound) : best;
        const int32_t c = text_model_cost(list.models[k], sym, probe, limit);
        if (c < best) {
            best = c;
            chosen = list.models[k];
        }
        if (choose && c < worst) {
            int32_t at = kept < SHORTLIST ? kept++ : SHORTLIST - 1;
            while (at > 0 && costs[at - 1] > c) {
                costs[at] = costs[at - 1];
                models[at] = models[at - 1];
                at--;
            }
            costs[at] = c;
            models[at] = list.models[k];
        }
    }
    if (choose) {
        shortlist.script = script;
        shortlist.count = kept;
        std::copy(models, models + kept, shortlist.models);
    }
    *model = int16_t(chosen);
    if (chosen < 0 || best > bound) return bound + 1;
    return probe == count ? best : text_model_cost(chosen, sym, count, bound);
}

// Where the sample's prefix may end: after a byte below 0x30, which no multi-byte set uses
// inside a character; the whole sample when there is none.
int32_t prefix_end(const uint8_t* s, int32_t len, int32_t want, int32_t align) {
    if (len <= want) return len;
    if (align > 1) return want - want % align;
    for (int32_t i = want; i > want / 2; i--)
        if (s[i - 1] < 0x30) return i;
    return len;
}

// The lines' runs of bytes of 0x80 and above, with a little ASCII on each side, up to
// SAMPLE_BYTES: a long input is judged by the bytes that tell its readings apart. A run goes on
// through an ASCII byte of 0x30 and above that follows a high byte (the second byte of a
// multi-byte character), so no character is cut.
void sample_runs(const uint8_t* bytes, int32_t len, std::vector<uint8_t>& out) {
    out.clear();
    int32_t i = 0, last_end = 0;
    while (i < len && int32_t(out.size()) < SAMPLE_BYTES) {
        int32_t j = i;
        while (j < len && bytes[j] < 0x80) j++;
        if (j == len) break;
        int32_t end = j + 1;
        while (end < len && (bytes[end] >= 0x80 || (bytes[end] >= 0x30 && bytes[end - 1] >= 0x80)))
            end++;
        int32_t start = j;
        while (start > last_end && j - start < CONTEXT && bytes[start - 1] < 0x80) start--;
        for (int32_t k = 0; k < CONTEXT && end < len && bytes[end] < 0x80; k++) end++;
        if (start > last_end && !out.empty()) out.push_back('\n');
        out.insert(out.end(), bytes + start, bytes + end);
        last_end = i = end;
    }
}

int32_t confidence(int32_t margin) {
    const double p = 1.0 / (1.0 + std::exp2(-double(margin) / CONFIDENCE_SCALE));
    return int32_t(std::lround(1000.0 * p));
}

int32_t put_fact(DetectGuess* out, int32_t max, const int16_t* order, int32_t n) {
    int32_t k = 0;
    for (int32_t i = 0; i < n && k < max; i++)
        if (enabled(order[i])) out[k++] = {order[i], -1, Pages.file_prior[order[i]], 1000};
    return k;
}

// A byte order mark: the number of guesses written, or -1 when there is none.
int32_t byte_order_mark(const uint8_t* b, int32_t len, DetectGuess* out, int32_t max) {
    if (len >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        const int16_t order[] = {Tab.utf8};
        return put_fact(out, max, order, 1);
    }
    if (len >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        const int16_t order[] = {Tab.utf32le, Tab.utf32};
        return put_fact(out, max, order, 2);
    }
    if (len >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        const int16_t order[] = {Tab.utf32be, Tab.utf32};
        return put_fact(out, max, order, 2);
    }
    if (len >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        const int16_t order[] = {Tab.utf16le, Tab.utf16};
        return put_fact(out, max, order, 2);
    }
    if (len >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        const int16_t order[] = {Tab.utf16be, Tab.utf16};
        return put_fact(out, max, order, 2);
    }
    return -1;
}

void add_reading(int16_t index, int32_t penalty) {
    if (!enabled(index)) return;
    const charconv_encoding& d = encodings[index].descriptor;
    const bool single = d.kind == CHARCONV_SINGLE_BYTE;
    S.readings.push_back({index, -1, uint8_t(single),
                          uint8_t(single && std::strncmp(d.name, "Windows-125", 11) == 0),
                          Pages.file_prior[index] + penalty, 0, -1});
}

}  // namespace

int32_t detect_encodings(const uint8_t* bytes, int32_t len, DetectGuess* out, int32_t max) {
    std::call_once(TabOnce, build_tables);
    if (len <= 0 || max <= 0) return 0;
    const int32_t bom = byte_order_mark(bytes, len, out, max);
    if (bom > 0) return bom;

    int32_t high = 0, zeros = 0, escapes = 0, leads = 0;
    for (int32_t i = 0; i < len; i++) {
        const uint8_t b = bytes[i];
        high += b >= 0x80;
        zeros += b == 0;
        escapes += b == 0x1B;
        leads += b >= 0xC0;
    }
    if (zeros == len) return 0;
    const bool utf8 = high > 0 && zeros == 0 && charconv_is_valid_utf8(bytes, len);
    if (utf8 && leads >= UTF8_DECISIVE && enabled(Tab.utf8)) {
        out[0] = {Tab.utf8, -1, Pages.file_prior[Tab.utf8], 1000};
        return 1;
    }
    if (high == 0 && zeros == 0) {
        if (escapes > 0 && enabled(Tab.iso2022jp) && std::search(bytes, bytes + len, "\x1b$", "\x1b$" + 2) != bytes + len) {
            int32_t errors = 0;
            S.text.resize(size_t(len) * 4 + 16);
            if (charconv_decode(&encodings[Tab.iso2022jp].descriptor, bytes, len, S.text.data(),
                                int32_t(S.text.size()), 0, &errors) >= 0 && !errors) {
                const int16_t order[] = {Tab.iso2022jp};
                return put_fact(out, max, order, 1);
            }
        }
        const int16_t order[] = {Tab.ascii, Tab.utf8, Tab.windows1252};
        const int32_t k = put_fact(out, max, order, 3);
        if (k > 0) return k;
    }

    // The sample: the whole input when it is short; the start of a long one whose zero bytes
    // say UTF-16 or UTF-32; the runs of high bytes of any other.
    const bool wide_possible = len % 2 == 0 && (zeros > 0 || len <= SAMPLE_BYTES);
    const uint8_t* sample = bytes;
    int32_t n = len;
    if (len > SAMPLE_BYTES) {
        if (zeros > 0) {
            n = SAMPLE_BYTES;
        } else {
            sample_runs(bytes, len, S.sample);
            sample = S.sample.data();
            n = int32_t(S.sample.size());
        }
    }

    S.readings.clear();
    if (zeros == 0 || zeros * 16 < len) {
        for (int32_t p = 0; p < Pages.decode_count; p++) {
            const SearchPage& page = Pages.decode[p];
            const int32_t kind = page.encoding->kind;
            if (kind >= CHARCONV_UTF7 && kind <= CHARCONV_UTF32LE) continue;
            if (kind == CHARCONV_ISO2022JP && escapes == 0) continue;
            add_reading(page.index, 0);
        }
        if (utf8) add_reading(Tab.utf8, 0);
    }
    if (wide_possible) {
        add_reading(Tab.utf16le, 0);
        add_reading(Tab.utf16be, 0);
        if (len % 4 == 0 && zeros > 0) {
            add_reading(Tab.utf32le, 0);
            add_reading(Tab.utf32be, 0);
        }
    }

    // The prune: every reading of a prefix under its script's background model.
    int32_t new_ascii = 0;
    int32_t best = TEXT_MODEL_UNBOUNDED;
    for (Reading& r : S.readings) {
        const int32_t kind = encodings[r.encoding].descriptor.kind;
        const bool wide = kind >= CHARCONV_UTF16 && kind <= CHARCONV_UTF32LE;
        const int32_t m = prefix_end(sample, n, PRUNE_BYTES, wide ? 4 : 1);
        int32_t count = read_symbols(r, sample, m, S.symbols, &new_ascii);
        if (count < 0 && wide && m >= 2) count = read_symbols(r, sample, m - 2, S.symbols, &new_ascii);
        if (count < 0) {
            r.cost = -1;
            continue;
        }
        const int32_t fixed = r.fixed + new_ascii * PRIOR_NEW_ASCII;
        const int32_t bg = Tab.background[text_model_main_script(S.symbols.data(), count) & 63];
        const int32_t room = best >= TEXT_MODEL_UNBOUNDED / 2 ? TEXT_MODEL_UNBOUNDED
                                                              : (best + PRUNE_MARGIN - fixed) * 2 / 25 + 1;
        const int32_t c = room < 0 ? room : text_model_cost(bg, S.symbols.data(), count, room);
        r.cost = room < 0 || c > room ? TEXT_MODEL_UNBOUNDED : hundredths(c) + fixed;
        best = std::min(best, r.cost);
    }
    std::erase_if(S.readings, [](const Reading& r) { return r.cost < 0; });
    if (S.readings.empty()) return 0;
    std::stable_sort(S.readings.begin(), S.readings.end(),
                     [](const Reading& a, const Reading& b) { return a.cost < b.cost; });

    // The full judgement of the few that came closest, each under the languages of its script.
    int32_t judged = 0, top = TEXT_MODEL_UNBOUNDED;
    Shortlist shortlist;
    const int32_t cut = S.readings[0].cost + PRUNE_MARGIN;
    for (Reading& r : S.readings) {
        if (judged == KEEP || r.cost > cut) break;
        std::vector<uint16_t>& sym = S.kept[judged];
        const int32_t count = read_symbols(r, sample, n, sym, &new_ascii);
        if (count < 0) {
            r.cost = TEXT_MODEL_UNBOUNDED;
            continue;
        }
        sym.resize(size_t(count));
        const int32_t fixed = r.fixed + new_ascii * PRIOR_NEW_ASCII;
        const int32_t bound = top >= TEXT_MODEL_UNBOUNDED / 2 ? TEXT_MODEL_UNBOUNDED
                                                              : (top + 2 * PRUNE_MARGIN - fixed) * 2 / 25 + 1;
        const int32_t c = bound < 0 ? bound + 1 : judge(sym.data(), count, bound, shortlist, &r.model);
        r.cost = c > bound ? TEXT_MODEL_UNBOUNDED / 2 + r.cost / 4 : hundredths(c) + fixed;
        r.slot = judged++;
        top = std::min(top, r.cost);
    }
    // The readings not judged in full keep their prune estimate, behind every judged one.
    for (Reading& r : S.readings)
        if (r.slot < 0) r.cost = TEXT_MODEL_UNBOUNDED / 2 + r.cost / 4;
    // Equal costs are one reading of the bytes in two sets (ISO-8859-2 and Windows-1250 for
    // Czech without š, ž, ť): the Windows page, the one met more often, is named first.
    std::stable_sort(S.readings.begin(), S.readings.end(), [](const Reading& a, const Reading& b) {
        return a.cost != b.cost ? a.cost < b.cost : a.sloppy > b.sloppy;
    });

    // Confidence: the margin to the next reading that is a different text (ISO-8859-1 and
    // Windows-1252 reading the same bytes the same way are one answer).
    const Reading& first = S.readings[0];
    int32_t margin = 2 * PRUNE_MARGIN;
    for (size_t i = 1; i < S.readings.size(); i++) {
        const Reading& r = S.readings[i];
        if (r.slot >= 0 && first.slot >= 0 && S.kept[r.slot] == S.kept[first.slot]) continue;
        margin = std::min(margin, r.cost - first.cost);
        break;
    }
    const int32_t k = std::min<int32_t>(max, int32_t(S.readings.size()));
    for (int32_t i = 0; i < k; i++) {
        const Reading& r = S.readings[i];
        out[i] = {r.encoding, r.model, r.cost, i == 0 ? confidence(margin) : 0};
    }
    return k;
}
