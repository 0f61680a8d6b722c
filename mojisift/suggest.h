// Mojibake suggestions: scoring results as candidate repairs and keeping the ten best per input.
#pragma once

#include <cstdint>

#include "job.h"

// The longest result a slot keeps; longer results are scored whole and stored cut to this.
enum : int32_t { SUGGEST_OUTPUT_MAX = 512 };

// Scores result_len bytes of a result as a repair of an input of input_len bytes: 1..1000, higher
// is more plausible, or 0 when the result is no candidate (empty, not UTF-8, or worthless).
// errors is the conversion's error flag.
int32_t suggest_score(const uint8_t* result, int32_t result_len, int32_t input_len,
                      int32_t errors);

// Keeps a candidate of the given score (1..1000) among the ten best of the current input. Slots
// stay sorted by descending score; among equal scores the earlier candidate ranks first, and a
// full table takes a newcomer only when it beats the tenth. target and strategy may be null.
void suggest_insert(Job* job, int32_t score, const uint8_t* result, int32_t result_len,
                    const char* op, const char* enc, const char* target, const char* strategy,
                    int32_t errors);

// Writes the kept suggestions of the input, best first, in the selected output format, and
// empties the slots. When no candidate was kept it writes "[]" and a newline in the JSON format
// (one line per input) and nothing at all in the others.
void suggest_flush(Job* job, const uint8_t* input, int32_t input_len);
