// The per-code-point table of the cost model: generated classes, ideograph and Hangul levels
// from the East Asian encoders, and UTF-8 shapes in the pattern pages.
#include "char_classes.h"

#include <cstring>

#include "charconv.h"
#include "registry.h"
#include "tables/bigrams.h"

static CharInfo Table[0x10000];
// The bigram model (1 + model number, 0 for none) and alphabet index of each BMP letter.
static uint8_t BigramModelOf[0x10000];
static uint8_t BigramIndexOf[0x10000];
static bool Built = false;

static const EncodingEntry* find_encoding(const char* name) {
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++)
        if (std::strcmp(e->descriptor.name, name) == 0) return e;
    return nullptr;
}

// The East Asian sets whose levels price ideographs and Hangul, found once for the whole table.
struct LevelSets {
    const EncodingEntry* gbk;
    const EncodingEntry* euc_jp;
    const EncodingEntry* big5;
    const EncodingEntry* euc_kr;
};
static LevelSets Level_sets;

// The two bytes cp encodes to in set e, or 0 when it has no two-byte form there (or no set).
static uint32_t two_byte_code(const EncodingEntry* e, uint32_t cp) {
    if (e == nullptr) return 0;
    uint8_t in[4], out[8];
    int32_t n = charconv_utf8_encode(cp, in);
    int32_t errors = 0;
    int32_t m = charconv_encode(&e->descriptor, in, n, out, sizeof out, 0, &errors);
    if (m != 2 || errors) return 0;
    return uint32_t(out[0]) << 8 | out[1];
}

// An ideograph is dear by the lowest level it holds in GB2312, JIS X 0208 or Big5: 0.5 in a
// first level, 3 in a second level only, 6 outside them all.
static uint16_t ideograph_cost(uint32_t cp) {
    int level = 3;
    uint32_t gb = two_byte_code(Level_sets.gbk, cp);
    if ((gb & 0xFF) >= 0xA1 && (gb & 0xFF) <= 0xFE) {
        uint32_t lead = gb >> 8;
        if (lead >= 0xB0 && lead <= 0xD7) level = 1;
        else if (lead >= 0xD8 && lead <= 0xF7 && level > 2) level = 2;
    }
    uint32_t jp = two_byte_code(Level_sets.euc_jp, cp);
    if ((jp & 0xFF) >= 0xA1) {
        uint32_t lead = jp >> 8;
        if (lead >= 0xB0 && lead <= 0xCF) level = 1;
        else if (lead >= 0xD0 && lead <= 0xF4 && level > 2) level = 2;
    }
    uint32_t b5 = two_byte_code(Level_sets.big5, cp);
    if (b5 >= 0xA440 && b5 <= 0xC67E) level = 1;
    else if (b5 >= 0xC940 && b5 <= 0xF9D5 && level > 2) level = 2;
    return level == 1 ? 50 : level == 2 ? 300 : 600;
}

// A Hangul syllable costs 0.5 among the 2,350 of KS X 1001, 6 otherwise.
static uint16_t hangul_cost(uint32_t cp) {
    uint32_t kr = two_byte_code(Level_sets.euc_kr, cp);
    uint32_t lead = kr >> 8, trail = kr & 0xFF;
    return lead >= 0xB0 && lead <= 0xC8 && trail >= 0xA1 && trail <= 0xFE ? 50 : 600;
}

// The pages where UTF-8 read as a legacy page is seen most, in shape-bit order.
static const char* const pattern_pages[PATTERN_PAGES] = {
    "Windows-1252", "Windows-1251", "CP437", "MacRoman", "CP850", "ISO-8859-2"};

static void add_shapes() {
    for (int32_t p = 0; p < PATTERN_PAGES; p++) {
        const EncodingEntry* e = find_encoding(pattern_pages[p]);
        if (e == nullptr) continue;
        const bool windows = std::strncmp(pattern_pages[p], "Windows-", 8) == 0;
        for (uint32_t b = 0x80; b <= 0xF4; b++) {
            uint32_t cp = e->descriptor.to_unicode[b];
            // Browsers show the undefined Windows bytes as the C1 control of the same number.
            if (cp == 0xFFFD && windows && b <= 0x9F) cp = b;
            if (cp == 0xFFFD || cp > 0xFFFF) continue;
            if (b <= 0xBF) Table[cp].shapes |= 1u << (SHAPE_CONT + p);
            else if (b >= 0xC2) Table[cp].shapes |= 1u << ((b < 0xE0 ? 0 : b < 0xF0 ? 6 : 12) + p);
        }
    }
}

void char_table_init() {
    if (Built) return;
    Level_sets = {find_encoding("GBK"), find_encoding("EUC-JP"), find_encoding("Big5"),
                  find_encoding("EUC-KR")};
    for (int32_t r = 0; r < char_class_run_count; r++) {
        uint32_t end = r + 1 < char_class_run_count ? char_class_runs[r + 1].start : 0x10000;
        for (uint32_t cp = char_class_runs[r].start; cp < end; cp++) {
            CharInfo& c = Table[cp];
            c.cost = char_class_runs[r].cost;
            c.script = char_class_runs[r].script;
            c.flags = char_class_runs[r].flags;
            c.shapes = 0;
            if (c.cost == COST_IDEOGRAPH) c.cost = ideograph_cost(cp);
            else if (c.cost == COST_HANGUL) c.cost = hangul_cost(cp);
        }
    }
    add_shapes();
    // Latin text mixes many languages, whose rarer letter pairs the model holds against clean
    // text; only the Greek and Cyrillic models take part.
    for (int32_t i = 0; i < bigram_letter_count; i++) {
        if (bigram_letters[i].model == 0) continue;
        BigramModelOf[bigram_letters[i].codepoint] = uint8_t(bigram_letters[i].model + 1);
        BigramIndexOf[bigram_letters[i].codepoint] = bigram_letters[i].index;
    }
    Built = true;
}

const CharInfo& char_info(uint32_t cp) {
    if (cp < 0x10000) return Table[cp];
    static const CharInfo emoji = {200, SCRIPT_NONE, 0, 0};
    static const CharInfo ideograph = {600, SCRIPT_HAN, CF_LETTER, 0};
    static const CharInfo private_use = {1000, SCRIPT_NONE, 0, 0};
    static const CharInfo other = {500, SCRIPT_NONE, 0, 0};
    if (cp >= 0x1F000 && cp <= 0x1FAFF) return emoji;
    if (cp >= 0x20000 && cp <= 0x3FFFF) return ideograph;
    if (cp >= 0xF0000) return private_use;
    return other;
}

int32_t bigram_cost(uint32_t a, uint32_t b) {
    if (a > 0xFFFF || b > 0xFFFF || (a < 0x80 && b < 0x80)) return 0;
    const uint8_t m = BigramModelOf[a];
    if (m == 0 || BigramModelOf[b] != m) return 0;
    const BigramModel& model = bigram_models[m - 1];
    return model.costs[BigramIndexOf[a] * model.size + BigramIndexOf[b]];
}
