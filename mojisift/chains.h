// Two-step transcode chains: the table of the most promising first-step results and the second step.
#pragma once

#include <cstdint>

#include "search.h"

// Capacities of the chain table.
enum : int32_t {
    CHAIN_SLOTS = 32,      // kept first-step results per input
    CHAIN_MAXLEN = 1024,   // bytes of one kept result
    CHAIN_LABELSIZE = 96,  // "A>B" and its NUL, cut to 95 characters
};

// One kept first-step result.
struct ChainEntry {
    int32_t rating;                // 1..1000
    int32_t len;                   // bytes in data, 1..CHAIN_MAXLEN
    char label[CHAIN_LABELSIZE];   // "A>B", the encodings of the first step
    uint8_t data[CHAIN_MAXLEN];    // the result bytes, valid UTF-8
};

// Rates a text for a second transcode step by the share of its non-ASCII characters that fall in
// ranges real text uses (Latin-1 and Latin Extended-A, Cyrillic, general punctuation, letterlike
// symbols), scaled by the share of non-ASCII characters in it. Returns 1..1000, or 0 when the text
// is not worth keeping: pure ASCII, more than one bad character (control, U+FFFD, box drawing,
// private use, beyond U+FFEF) in four, nothing in a good range, or not decodable as UTF-8.
int32_t chain_rating(const uint8_t* text, int32_t n);

// Offers a written first-step result (A's and B's names) to the table chains[0..*chaincount-1],
// kept sorted by descending rating, earlier offers first among equals. Returns 1 when it was kept
// (then *chaincount may have grown, and when the table was full its last entry was dropped), 0
// when it is empty, longer than CHAIN_MAXLEN, not valid UTF-8, rated 0, or not rated above the
// last entry of a full table.
int chain_offer(ChainEntry* chains, int32_t* chaincount, const uint8_t* text, int32_t n,
                const char* name_a, const char* name_b);

// The second step: every kept entry, in table order, decoded as every enabled X with U+FFFD for
// what cannot be decoded and encoded into every other enabled Y under every encode strategy.
// Results are admitted as "transcode2" records (a clean strict one equal to the kept text is not;
// with deduplication, neither is one equal to the input). interim is the transcode stage's buffer
// of the Job's scratchsize bytes; the Job's scratch receives the encodings.
void chain_stage(SearchInput* s, const ChainEntry* chains, int32_t chaincount, uint8_t* interim);
