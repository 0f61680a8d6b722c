// The cost of a text as a reading (lower is likelier) and the cost of each kind of accident.
#pragma once

#include <cstdint>

#include "charconv.h"

// Costs are in hundredths.
enum : int32_t {
    COST_PAIR = 400,         // a UTF-8 lead and continuation shape side by side
    COST_LOST_NBSP = 400,    // "Â" or "Ã" before a plain space: a no-break space lost its byte
    COST_MIXED_SCRIPT = 300, // two adjacent letters of different scripts
    COST_CASE_BREAK = 250,   // a lower-case letter before a non-ASCII capital
    COST_DIGIT_LETTER = 150, // a digit next to a non-ASCII letter
    COST_ACCENT_RUN = 150,   // each accented small Latin letter after two in a row
    COST_EXTRA_STEP = 300,   // each step beyond the first
    COST_DECODE_UTF8 = 600,  // decoding an input that is already valid UTF-8
    COST_INVALID_BYTE = 1000,
    COST_UNBOUNDED = INT32_MAX / 4,
};

// What scoring a text found besides its cost.
struct TextScore {
    int32_t cost;         // hundredths; above the bound when scoring stopped early
    int32_t patterns;     // mojibake patterns seen: shape pairs and lost no-break spaces
    int32_t max_char;     // the dearest single character
    int32_t context;      // context costs alone
    int32_t bigram;       // letter-bigram costs alone
    int32_t bigram_pairs; // letter pairs the bigram model scored
};

// The average letter-bigram cost (hundredths) above which a line is searched even when nothing
// else looks wrong: text in one script shown in the page of another reads as letters that seldom
// meet.
enum : int32_t { BIGRAM_SUSPECT_AVERAGE = 50 };

// Scores len bytes of UTF-8 (a byte that is not part of a well-formed sequence costs as much as
// a U+FFFD). Stops as soon as the cost passes `bound` (COST_UNBOUNDED scores everything); the
// pattern-pair cost, counted in the page with most pairs, is added at the end. The character
// table must be built.
TextScore score_text(const uint8_t* text, int32_t len, int32_t bound);

// True when the text needs no search: valid UTF-8 with no mojibake pattern, no context cost, no
// character dearer than an emoji, and letter pairs no rarer on average than the suspect level.
bool text_looks_clean(const uint8_t* text, int32_t len);

// How likely an accident through this encoding is, in hundredths: 0 for Windows-1252 up to 8
// for the rarely used sets.
int32_t accident_cost(const charconv_encoding* encoding);
