// Choosing the encodings of the repair search and preparing their tables.
#include "search_setup.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "codepages.h"
#include "accident_priors.h"
#include "registry.h"
#include "text_model.h"
#include "utf8_inline.h"

SearchPages Pages;

namespace {
// Lead and continuation masks of the code points that some mend page writes as a byte of
// 0x80 or above, in a small open-addressed table.
constexpr uint32_t SHAPE_SLOTS = 8192;
struct Shape {
    uint32_t cp;  // 0: empty
    uint64_t lead, cont;
    uint64_t lead2;      // pages that write it as the lead byte of a two-byte sequence
    uint64_t nbsp_lead;  // pages that write it as 0xC2 or 0xC3 (U+00A0 and "à" begin so)
};
Shape Shapes[SHAPE_SLOTS];
// The single-byte mend pages with the no-break space at 0xA0 (where a lost one can be mended).
uint64_t NbspPages;

Shape& shape_slot(uint32_t cp) {
    uint32_t i = (cp * 2654435761u) >> 19;
    while (Shapes[i].cp != 0 && Shapes[i].cp != cp) i = (i + 1) & (SHAPE_SLOTS - 1);
    return Shapes[i];
}

const Shape* shape_of(uint32_t cp) {
    uint32_t i = (cp * 2654435761u) >> 19;
    while (Shapes[i].cp != 0) {
        if (Shapes[i].cp == cp) return &Shapes[i];
        i = (i + 1) & (SHAPE_SLOTS - 1);
    }
    return nullptr;
}

// The double-byte mend pages among the first 64 (at most 8), and for each BMP code point a bit
// per such page when the page writes it with a first byte that starts UTF-8 (0xC2..0xF4): only a
// run of non-ASCII text that begins with such a character can be mended through the page.
int32_t WideCount;
int32_t WidePage[8];  // index in Pages.mend of each bit
uint8_t WideLead[0x10000];
uint64_t WideUntracked;  // double-byte pages past the eighth: always possible

// Built on first use (a few milliseconds), so that a run of ASCII text never pays for it; built
// again after the pages change.
std::atomic<bool> WideReady{false};
std::mutex WideBuilding;

void build_wide_leads() {
    std::memset(WideLead, 0, sizeof WideLead);
    WideCount = 0;
    WideUntracked = 0;
    // Every code of one or two bytes that UTF-8 can begin with (a lead byte, then a byte that
    // may follow it), one a line, read in each page in one call (an undecodable one leaves a
    // U+FFFD): the characters the page writes that way (the encoder's one-way mappings too,
    // which the tests check). Longer codes with such a first byte (GB18030's four-byte form)
    // hold only supplementary characters, which are always taken as possible.
    std::vector<uint8_t> codes;
    for (uint32_t lead = 0xC2; lead <= 0xF4; lead++) {
        codes.insert(codes.end(), {uint8_t(lead), '\n'});
        for (uint32_t trail = 0x40; trail <= 0xFE; trail++)
            if (utf8_second_byte(lead, trail))
                codes.insert(codes.end(), {uint8_t(lead), uint8_t(trail), '\n'});
    }
    const int32_t room = int32_t(codes.size()) * 4;
    const std::unique_ptr<uint8_t[]> text(new uint8_t[size_t(room)]);
    for (int32_t p = 0; p < Pages.mend_count && p < 64; p++) {
        const SearchPage& page = Pages.mend[p];
        if (page.single_byte) continue;
        if (WideCount == 8) {
            WideUntracked |= uint64_t(1) << p;
            continue;
        }
        const uint8_t bit = uint8_t(1u << WideCount);
        WidePage[WideCount++] = p;
        int32_t errors = 0;
        const int32_t n = charconv_decode(page.encoding, codes.data(), int32_t(codes.size()),
                                          text.get(), room, 1, &errors);
        // The first character of each line, unless the line holds a U+FFFD.
        for (int32_t i = 0; i < n;) {
            uint32_t first = 0;
            bool lost = false;
            while (i < n && text[size_t(i)] != '\n') {
                int32_t used = 1;
                const uint32_t cp = text[size_t(i)] < 0x80
                                        ? text[size_t(i)]
                                        : charconv_utf8_decode(text.get() + i, n - i, &used);
                if (first == 0) first = cp;
                lost = lost || cp == 0xFFFD;
                i += used;
            }
            i++;
            if (!lost && first >= 0x80 && first < 0x10000) WideLead[first] |= bit;
        }
    }
}

void wide_leads_ready() {
    if (WideReady.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> hold(WideBuilding);
    if (WideReady.load(std::memory_order_relaxed)) return;
    build_wide_leads();
    WideReady.store(true, std::memory_order_release);
}

void build_shapes() {
    std::memset(Shapes, 0, sizeof Shapes);
    NbspPages = 0;
    for (int32_t p = 0; p < Pages.mend_count && p < 64; p++) {
        const SearchPage& page = Pages.mend[p];
        if (!page.single_byte) continue;
        if (page.encoding->to_unicode[0xA0] == 0xA0) NbspPages |= uint64_t(1) << p;
        for (uint32_t b = 0x80; b < 0x100; b++) {
            uint32_t cp = page.encoding->to_unicode[b];
            // The Windows pages' undefined bytes stand as C1 controls of the same number.
            if (cp == 0xFFFD && page.sloppy && b <= 0x9F) cp = b;
            if (cp == 0xFFFD || cp < 0x80) continue;
            Shape& s = shape_slot(cp);
            s.cp = cp;
            if (b >= 0xC2 && b <= 0xF4) s.lead |= uint64_t(1) << p;
            if (b >= 0xC2 && b <= 0xDF) s.lead2 |= uint64_t(1) << p;
            if (b == 0xC2 || b == 0xC3) s.nbsp_lead |= uint64_t(1) << p;
            if (b <= 0xBF) s.cont |= uint64_t(1) << p;
        }
    }
}
}  // namespace

uint64_t mend_pages_possible(const MendText& text) {
    wide_leads_ready();
    // Of these pages, those where the character at j can go on with a sequence begun before it.
    const auto goes_on = [&text](int32_t j, uint64_t pages) -> uint64_t {
        if (pages == 0 || j >= text.count) return 0;
        const uint32_t cp = text.chars[j].cp;
        if (cp == ' ' || cp == '?' || cp == 0xFFFD) return pages;
        if (cp < 0x80 || cp == 0xFFFFFFFFu) return 0;
        const Shape* n = shape_of(cp);
        return n != nullptr ? pages & n->cont : 0;
    };
    uint64_t possible = WideUntracked;
    uint32_t wide = 0;
    const Shape* prev = nullptr;
    for (int32_t i = 0; i < text.count; i++) {
        const uint32_t cp = text.chars[i].cp;
        // The first character of a run of non-ASCII text.
        if (cp >= 0x80 && (i == 0 || text.chars[i - 1].cp < 0x80))
            wide |= cp == 0xFFFFFFFFu ? 0u : cp < 0x10000 ? WideLead[cp] : 0xFFu;
        const Shape* s = cp >= 0x80 && cp != 0xFFFFFFFFu ? shape_of(cp) : nullptr;
        if (prev != nullptr) {
            // A byte lost as "?" or U+FFFD in any page; in the pages that have the no-break
            // space at 0xA0, one lost as a space, or (after 0xC2 or 0xC3) dropped before ASCII.
            // A sequence longer than two bytes goes on in the character after: a continuation
            // byte in the page, or another byte lost.
            if (cp == '?' || cp == 0xFFFD) possible |= prev->lead;
            const uint64_t longer = prev->lead & ~prev->lead2;
            if (cp == ' ') {
                possible |= (prev->lead2 | goes_on(i + 1, longer)) & NbspPages;
            } else if (cp < 0x80) {
                possible |= prev->nbsp_lead & NbspPages;
            } else if (s != nullptr) {
                possible |= (prev->lead2 & s->cont) | goes_on(i + 1, longer & s->cont) |
                            (prev->nbsp_lead & s->lead & NbspPages);
            }
        }
        prev = s != nullptr && s->lead != 0 ? s : nullptr;
    }
    if (prev != nullptr) possible |= prev->nbsp_lead & NbspPages;  // a 0xA0 dropped at the end
    for (int32_t k = 0; k < WideCount; k++)
        if ((wide >> k) & 1) possible |= uint64_t(1) << WidePage[k];
    return possible;
}

bool mend_wide_lead(int32_t p, uint32_t cp) {
    wide_leads_ready();
    for (int32_t k = 0; k < WideCount; k++)
        if (WidePage[k] == p) return cp >= 0x10000 || ((WideLead[cp] >> k) & 1) != 0;
    return true;
}

namespace {
// Shown page, then the pages whose text people open in it.
const char* const western_saved[] = {
    "Windows-1250", "Windows-1253", "Windows-1254", "Windows-1255", "Windows-1256",
    "Windows-1257", "ISO-8859-2", "ISO-8859-7", "ISO-8859-9", "ISO-8859-15", "MacRoman", "CP437",
    "CP850", "Shift_JIS", "EUC-JP", "GBK", "Big5", "EUC-KR", "ISO-8859-11", nullptr};
const char* const cyrillic_saved[] = {"KOI8-R", "CP866", "ISO-8859-5", "MacCyrillic", "KOI8-U",
                                      nullptr};
// Windows-1252 text read as Latin-1 shows C1 controls where its quotes and dashes were.
const char* const latin1_saved[] = {
    "Windows-1252", "Windows-1250", "Windows-1253", "Windows-1254", "Windows-1255",
    "Windows-1256", "Windows-1257", "ISO-8859-2", "ISO-8859-7", "ISO-8859-9", "ISO-8859-15",
    "MacRoman", "CP437", "CP850", "Shift_JIS", "EUC-JP", "GBK", "Big5", "EUC-KR", "ISO-8859-11",
    nullptr};
const char* const koi8_saved[] = {"Windows-1251", "CP866", nullptr};
const char* const cp866_saved[] = {"Windows-1251", "KOI8-R", nullptr};
const struct {
    const char* shown;
    const char* const* saved;
} pair_table[] = {
    {"Windows-1252", western_saved}, {"ISO-8859-1", latin1_saved},
    {"Windows-1251", cyrillic_saved}, {"KOI8-R", koi8_saved}, {"CP866", cp866_saved},
};

// The languages written in each legacy page whose text is read as another page's.
// Latin pages name their languages alone: the background model of Latin text (which has seen
// every accented letter) would take any reading of them for some language.
const char* const central[] = {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "bs", "sr-Latn", "sq",
                               "dsb", "hsb", nullptr};
// The DOS and Mac Latin pages and ISO-8859-15 carry the languages of Western Europe, Albanian
// and the smaller languages written in the same letters.
const char* const western[] = {"en", "fr", "de", "es", "it", "pt", "nl", "ca", "gl", "eu", "ast",
                               "oc", "br", "sv", "da", "nb", "nn", "fi", "is", "fo", "ga", "gd",
                               "cy", "af", "lb", "sq", "wa", "fur", "an", "sc", "li", nullptr};
const char* const cyrillic[] = {"ru", "uk", "bg", "mk", "sr", "be", "kk", "ky", "mn", "tg",
                                "*Cyrillic", nullptr};
const char* const greek[] = {"el", "*Greek", nullptr};
const char* const turkish[] = {"tr", "az", "ku", nullptr};
const char* const hebrew[] = {"he", "yi", "*Hebrew", nullptr};
const char* const arabic[] = {"ar", "fa", "ur", "ps", "ug", "sd", "pa-Arab", "*Arabic", nullptr};
const char* const baltic[] = {"lt", "lv", "et", nullptr};
const char* const japanese[] = {"ja", "*Hiragana", "*Katakana", "*Cjk", nullptr};
const char* const chinese[] = {"zh-Hans", "zh-Hant", "yue-Hans", "yue-Hant", "*Cjk", nullptr};
const char* const korean[] = {"ko", "*Hangul", "*Cjk", nullptr};
const char* const thai[] = {"th", "*Thai", nullptr};
bool latin_list(const char* const* languages) {
    return languages == central || languages == western || languages == turkish ||
           languages == baltic;
}

const struct {
    const char* page;
    const char* const* languages;
} page_languages[] = {
    {"CP437", western}, {"CP850", western}, {"MacRoman", western}, {"ISO-8859-15", western},
    {"ISO-8859-9", turkish},
    {"Windows-1250", central}, {"ISO-8859-2", central}, {"Windows-1251", cyrillic},
    {"KOI8-R", cyrillic}, {"CP866", cyrillic}, {"ISO-8859-5", cyrillic},
    {"MacCyrillic", cyrillic}, {"KOI8-U", cyrillic}, {"Windows-1253", greek},
    {"ISO-8859-7", greek}, {"Windows-1254", turkish}, {"ISO-8859-9", turkish},
    {"Windows-1255", hebrew}, {"Windows-1256", arabic}, {"Windows-1257", baltic},
    {"Shift_JIS", japanese}, {"EUC-JP", japanese}, {"GBK", chinese}, {"Big5", chinese},
    {"EUC-KR", korean}, {"ISO-8859-11", thai},
};

void attach_languages(SearchPage& page) {
    page.model_count = 0;
    page.latin_languages = 0;
    for (const auto& row : page_languages) {
        if (std::strcmp(row.page, page.encoding->name) != 0) continue;
        page.latin_languages = latin_list(row.languages);
        for (const char* const* name = row.languages; *name != nullptr; name++) {
            int32_t m = text_model_find(*name);
            if (m < 0) continue;
            // A list longer than the page holds would lose its last languages unseen.
            if (page.model_count == int32_t(std::size(page.models))) {
                std::fprintf(stderr, "repair: %s lists more languages than a page holds\n",
                             page.encoding->name);
                std::abort();
            }
            page.models[page.model_count++] = uint16_t(m);
        }
    }
}

int32_t legacy_index(const char* name) {
    for (int32_t i = 0; i < Pages.legacy_count; i++)
        if (std::strcmp(Pages.legacy[i].encoding->name, name) == 0) return i;
    return -1;
}
}  // namespace

// Byte b reads as U+00b for every ASCII byte.
static bool ascii_superset(const charconv_encoding& d) {
    for (uint32_t b = 0; b < 0x80; b++)
        if (d.to_unicode[b] != b) return false;
    return true;
}

bool east_asian_kind(int32_t kind) {
    return kind == CHARCONV_SHIFT_JIS || kind == CHARCONV_EUC_JP || kind == CHARCONV_GBK ||
           kind == CHARCONV_GB18030 || kind == CHARCONV_BIG5 || kind == CHARCONV_EUC_KR;
}

void search_pages_setup() {
    std::memset(&Pages, 0, sizeof Pages);
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr; i++) {
        EncodingEntry& e = encodings[i];
        if (i < 256) {
            Pages.accident[i] = accident_prior(&e.descriptor);
            Pages.file_prior[i] = file_prior(&e.descriptor);
        }
        if (!e.enabled) continue;
        charconv_encoding& d = e.descriptor;
        // The code pages' maps and lookup tables come prebuilt; any other set's are built.
        if (d.kind == CHARCONV_SINGLE_BYTE && !attach_codepage_encoder(&d))
            charconv_init_reverse_maps(&d, 1);
        SearchPage p = {int16_t(i), uint8_t(d.kind == CHARCONV_SINGLE_BYTE),
                        uint8_t(std::strncmp(d.name, "Windows-125", 11) == 0), accident_prior(&d),
                        &d, {}, 0, 0};
        attach_languages(p);
        if (d.kind != CHARCONV_UTF8) Pages.decode[Pages.decode_count++] = p;
        bool mendable = (p.single_byte && ascii_superset(d)) || east_asian_kind(d.kind);
        if (mendable) Pages.mend[Pages.mend_count++] = p;
        if (mendable && p.accident <= 900) Pages.legacy[Pages.legacy_count++] = p;
    }
    for (int32_t k = 0; k < Pages.decode_count; k++) Pages.decode_order[k] = int16_t(k);
    std::stable_sort(Pages.decode_order, Pages.decode_order + Pages.decode_count,
                     [](int16_t a, int16_t b) {
                         return Pages.decode[a].accident < Pages.decode[b].accident;
                     });
    build_shapes();
    WideReady.store(false, std::memory_order_release);
    for (const auto& row : pair_table) {
        int32_t shown = legacy_index(row.shown);
        for (const char* const* name = row.saved; shown >= 0 && *name != nullptr; name++) {
            int32_t saved = legacy_index(*name);
            if (saved >= 0 && saved != shown)
                Pages.pairs[Pages.pair_count++] = {int16_t(shown), int16_t(saved)};
        }
    }
}
