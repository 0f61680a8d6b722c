// Two-step transcode chains: rating and keeping first-step results, and the second step over them.
#include "chains.h"

#include <cstdio>
#include <cstring>

#include "charconv.h"
#include "options.h"
#include "registry.h"
#include "strategy_pass.h"

// Characters that mark a text as garbage rather than text: controls other than tab, C1 controls,
// U+FFFD, box drawing and block shapes, private use, specials and everything past the BMP.
static bool is_bad(uint32_t c) {
    if (c < 0x20) return c != 0x09;
    if (c >= 0x7F && c <= 0x9F) return true;
    if (c >= 0x2500 && c <= 0x25FF) return true;
    if (c >= 0xE000 && c <= 0xF8FF) return true;
    return c > 0xFFEF;
}

// Non-ASCII ranges that real European and Cyrillic text is made of.
static bool is_good(uint32_t c) {
    return (c >= 0x00A0 && c <= 0x017F) || (c >= 0x0400 && c <= 0x04FF) ||
           (c >= 0x2000 && c <= 0x206F) || (c >= 0x2100 && c <= 0x214F);
}

int32_t chain_rating(const uint8_t* text, int32_t n) {
    uint32_t total = 0, bad = 0, nonascii = 0, good = 0;
    int32_t pos = 0;
    while (pos < n) {
        int32_t consumed = 0;
        uint32_t c = charconv_utf8_decode(text + pos, n - pos, &consumed);
        if (consumed <= 0) return 0;
        pos += consumed;
        total++;
        if (is_bad(c)) {
            bad++;
        } else if (c >= 0x80) {
            nonascii++;
            if (is_good(c)) good++;
        }
    }
    if (nonascii == 0 || 4 * bad > total) return 0;
    // Share of good among the non-ASCII characters in thousandths, then scaled by the share of
    // non-ASCII characters; both truncate, in this order.
    uint32_t share = 1000 * good / nonascii;
    return static_cast<int32_t>(share * nonascii / total);
}

int chain_offer(ChainEntry* chains, int32_t* chaincount, const uint8_t* text, int32_t n,
                const char* name_a, const char* name_b) {
    if (n <= 0 || n > CHAIN_MAXLEN || !charconv_is_valid_utf8(text, n)) return 0;
    int32_t r = chain_rating(text, n);
    if (r == 0) return 0;
    int32_t p = *chaincount;
    if (p >= CHAIN_SLOTS) {
        // Full: a newcomer must rate strictly above the last entry, which it then replaces.
        if (chains[CHAIN_SLOTS - 1].rating >= r) return 0;
        p = CHAIN_SLOTS - 1;
    }
    const bool grows = *chaincount < CHAIN_SLOTS;
    for (; p > 0 && chains[p - 1].rating < r; p--) chains[p] = chains[p - 1];
    ChainEntry& e = chains[p];
    e.rating = r;
    e.len = n;
    std::memcpy(e.data, text, n);
    std::snprintf(e.label, sizeof e.label, "%s>%s", name_a, name_b);
    if (grows) ++*chaincount;
    return 1;
}

// The second step shares the first step's choice: what X cannot decode becomes U+FFFD.
static const int32_t CHAIN_DECODE_STRATEGY = 1;

void chain_stage(SearchInput* s, const ChainEntry* chains, int32_t chaincount, uint8_t* interim) {
    Job* job = s->job;
    const int32_t size = job->scratchsize;
    char enc[CHAIN_LABELSIZE];
    StrategyPass& pass = strategy_pass();
    for (int32_t i = 0; i < chaincount; i++) {
        const ChainEntry& e = chains[i];
        for (int32_t x = 0; x < Num_encodings; x++) {
            const EncodingEntry& via = encodings[x];
            if (!via.enabled) continue;
            int32_t errors_x = 0;
            int32_t m = charconv_decode(&via.descriptor, e.data, e.len, interim, size,
                                        CHAIN_DECODE_STRATEGY, &errors_x);
            if (m < 0) continue;
            // Cut to the label's size on purpose; snprintf always terminates.
            const int w = std::snprintf(enc, sizeof enc, "%s | %s", e.label, via.descriptor.name);
            (void)w;
            for (int32_t y = 0; y < Num_encodings; y++) {
                const EncodingEntry& to = encodings[y];
                if (y == x || !to.enabled) continue;
                int32_t errors_y = 0;
                if (pass.begin(0, &to.descriptor, interim, m, size, &errors_y) < 0) continue;
                for (int32_t k = 0; k < 28; k++) {
                    int32_t n = pass.result(k, job->scratch, &errors_y);
                    if (n < 0) continue;
                    // Undoing the first step (X = B, Y = A) gives the input back; the identity
                    // test compares with the kept text only, so the input is dropped here as a
                    // duplicate of itself.
                    const bool is_input = DoUnique && n == s->input_len &&
                                          (n == 0 || std::memcmp(job->scratch, s->input, n) == 0);
                    if (!is_input) {
                        const char* strategy =
                            k == 0 ? nullptr : charconv_encode_strategy_names[k];
                        admit_result(s, job->scratch, n, k == 0 ? e.data : nullptr, e.len,
                                     (errors_x || errors_y) ? 1 : 0, "transcode2", enc,
                                     to.descriptor.name, strategy);
                    }
                    if (k == 0 && errors_y == 0) break;
                }
            }
        }
    }
}
