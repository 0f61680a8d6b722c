// Scoring a text: per-character costs, context costs and the likelihood of each accident.
#include "cost_model.h"

#include <cstring>

#include "char_classes.h"

TextScore score_text(const uint8_t* s, int32_t len, int32_t bound) {
    TextScore r = {0, 0, 0, 0, 0, 0};
    int32_t pairs[PATTERN_PAGES] = {0, 0, 0, 0, 0, 0};
    // Continuation shapes still wanted after a lead shape, per pattern page.
    int32_t need[PATTERN_PAGES] = {0, 0, 0, 0, 0, 0};
    // The previous two characters: their classes and code points.
    const CharInfo* prev = nullptr;
    uint32_t prev_cp = 0;
    bool prev2_upper = false;
    int32_t accent_run = 0;  // non-ASCII Latin letters in a row so far
    static const CharInfo invalid = {COST_INVALID_BYTE, SCRIPT_NONE, 0, 0};
    int32_t i = 0;
    while (i < len) {
        uint32_t cp;
        const CharInfo* c;
        if (s[i] < 0x80) {
            cp = s[i++];
            c = &char_info(cp);
        } else {
            int32_t used = 0;
            cp = charconv_utf8_decode(s + i, len - i, &used);
            i += used;
            c = cp == 0xFFFFFFFFu ? &invalid : &char_info(cp);
        }
        r.cost += c->cost;
        if (c->cost > r.max_char) r.max_char = c->cost;
        if (prev != nullptr) {
            int32_t ctx = 0;
            if ((prev->flags & c->flags & CF_LETTER) && prev->script != c->script &&
                prev->script != SCRIPT_NONE && c->script != SCRIPT_NONE)
                ctx += COST_MIXED_SCRIPT;
            if ((prev->flags & CF_LOWER) && (c->flags & CF_UPPER) && cp >= 0x80)
                ctx += COST_CASE_BREAK;
            if (((prev->flags & CF_DIGIT) && (c->flags & CF_LETTER) && cp >= 0x80) ||
                ((c->flags & CF_DIGIT) && (prev->flags & CF_LETTER) && prev_cp >= 0x80))
                ctx += COST_DIGIT_LETTER;
            // A whole UTF-8 sequence in shapes: a lead and every continuation it wants. Three-
            // and four-byte leads are lower-case letters in most pages, which text in those
            // pages puts before a continuation-shaped letter quite often; a whole sequence is
            // rare there.
            // Two Latin capitals side by side are all-capital text far more often than a UTF-8
            // sequence (in MacRoman most accented capitals are continuation bytes).
            const bool capitals = (prev->flags & c->flags & CF_UPPER) &&
                                  prev->script == SCRIPT_LATIN && c->script == SCRIPT_LATIN;
            const uint32_t cont = capitals ? 0 : c->shapes >> SHAPE_CONT;
            for (int32_t p = 0; p < PATTERN_PAGES; p++) {
                if (need[p] == 0) continue;
                if (((cont >> p) & 1) == 0) {
                    need[p] = 0;
                } else if (--need[p] == 0) {
                    pairs[p]++;
                    r.patterns++;
                }
            }
            if (cp == ' ' && (prev_cp == 0xC2 || prev_cp == 0xC3) && !prev2_upper) {
                r.patterns++;
                ctx += COST_LOST_NBSP;
            }
            r.context += ctx;
            r.cost += ctx;
            // The letter-bigram model: small, and no reason on its own to search a line.
            if (prev->flags & c->flags & CF_LETTER) {
                int32_t b = bigram_cost(prev_cp, cp);
                if (b > 0 || (prev_cp >= 0x80 && cp >= 0x80)) r.bigram_pairs++;
                r.bigram += b;
                r.cost += b;
            }
        }
        if (c->script == SCRIPT_LATIN && (c->flags & CF_LOWER) && cp >= 0x80) {
            // Western text seldom has three accented small letters in a row; other scripts read
            // as Latin-1 have little else.
            if (++accent_run >= 3) {
                r.context += COST_ACCENT_RUN;
                r.cost += COST_ACCENT_RUN;
            }
        } else {
            accent_run = 0;
        }
        if (c->shapes & 0x3FFFF) {
            for (int32_t p = 0; p < PATTERN_PAGES; p++) {
                if ((c->shapes >> p) & 1) need[p] = 1;
                else if ((c->shapes >> (6 + p)) & 1) need[p] = 2;
                else if ((c->shapes >> (12 + p)) & 1) need[p] = 3;
            }
        }
        if (r.cost > bound) return r;
        prev2_upper = prev != nullptr && (prev->flags & CF_UPPER);
        prev = c;
        prev_cp = cp;
    }
    int32_t most = 0;
    for (int32_t p = 0; p < PATTERN_PAGES; p++)
        if (pairs[p] > most) most = pairs[p];
    r.context += most * COST_PAIR;
    r.cost += most * COST_PAIR;
    return r;
}

bool text_looks_clean(const uint8_t* text, int32_t len) {
    if (!charconv_is_valid_utf8(text, len)) return false;
    TextScore s = score_text(text, len, COST_UNBOUNDED);
    return s.patterns == 0 && s.context == 0 && s.max_char <= 200 &&
           s.bigram <= BIGRAM_SUSPECT_AVERAGE * s.bigram_pairs;
}

namespace {
struct AccidentTier {
    const char* name;
    int32_t cost;
};
// The accidents seen most, by the encoding involved; everything not listed costs 8.
const AccidentTier accident_tiers[] = {
    {"Windows-1252", 0},
    {"ISO-8859-1", 30}, {"UTF-8", 30},
    {"ISO-8859-15", 50}, {"Windows-1250", 50}, {"Windows-1251", 50}, {"ISO-8859-2", 50},
    {"GBK", 50}, {"GB18030", 50}, {"Shift_JIS", 50}, {"EUC-JP", 50}, {"Big5", 50},
    {"EUC-KR", 50}, {"CP437", 50}, {"MacRoman", 50}, {"KOI8-R", 50},
    // Emoji written as surrogate pairs by UTF-16 based software (Java, MySQL's utf8).
    {"CESU-8", 50},
    {"Windows-1253", 150}, {"Windows-1254", 150}, {"Windows-1255", 150}, {"Windows-1256", 150},
    {"Windows-1257", 150}, {"Windows-1258", 150},
    {"ISO-8859-3", 150}, {"ISO-8859-4", 150}, {"ISO-8859-5", 150}, {"ISO-8859-6", 150},
    {"ISO-8859-7", 150}, {"ISO-8859-8", 150}, {"ISO-8859-9", 150}, {"ISO-8859-10", 150},
    {"ISO-8859-11", 150}, {"ISO-8859-13", 150}, {"ISO-8859-14", 150}, {"ISO-8859-16", 150},
    {"CP850", 150}, {"CP852", 150}, {"CP866", 150}, {"KOI8-U", 150}, {"GB2312", 150},
    {"MacCyrillic", 150}, {"MacGreek", 150}, {"MacTurkish", 150}, {"MacCentralEurope", 150},
    {"MacIcelandic", 150}, {"MacCroatian", 150}, {"MacRomanian", 150}, {"MacArabic", 150},
    {"MacHebrew", 150}, {"MacThai", 150}, {"ISO-2022-JP", 150},
};
}  // namespace

int32_t accident_cost(const charconv_encoding* encoding) {
    for (const AccidentTier& t : accident_tiers)
        if (std::strcmp(t.name, encoding->name) == 0) return t.cost;
    return 800;
}
