// The search of one input: its frame, the admission of results and the decode stage.
#pragma once

#include <cstdint>

#include "charconv.h"
#include "job.h"
#include "options.h"
#include "strategy_pass.h"

// Searches one input (at most 0x40000 bytes, any bytes) under the selected operations and
// appends its records to the Job's output buffer.
void process_line(Job* job, const uint8_t* input, int32_t input_len);

// ---------------------------------------------------------------------------------------------
// For the stages of the search.

// What the stages of one process_line call share.
struct SearchInput {
    Job* job;
    const uint8_t* input;
    int32_t input_len;
    int32_t records;  // records written so far for this input (the JSON separator needs it)
    int32_t first;    // 1 until the first record of this input is written
    int32_t transcode;  // 1 while the transcode stage admits results (see result_seen)
};

// What admit_result did with a result.
enum : int {
    ADMIT_REJECTED = 0,       // identical to the reference, filtered, or a duplicate
    ADMIT_WRITTEN = 1,        // written (or, in suggestion mode, scored)
    ADMIT_EARLIER_STAGE = 2,  // a duplicate of a decode or encode result, the first time the
                              // transcode stage produced it: not written
};

// Admits one result: the identity test against ref (skipped when ref is null), the error filter,
// the duplicate filter, then the record. Returns one of the ADMIT_ values.
int admit_result(SearchInput* s, const uint8_t* result, int32_t n, const uint8_t* ref,
                 int32_t ref_len, int32_t errors, const char* op, const char* enc,
                 const char* target, const char* strategy);

// Whether the result of `strategy` in the current pass can be skipped: deduplication is on, an
// earlier strategy in `among` gives the same result (StrategyPass::repeats), and that result was
// recorded (the duplicate table is not full), so this one would be found a duplicate.
inline bool skip_repeat(const SearchInput* s, const StrategyPass& pass, int32_t strategy,
                        uint32_t among) {
    return DoUnique && pass.repeats(strategy, among) && s->job->seencount < s->job->seensize;
}

// One conversion of the input (decode when `decode` is 1, else encode) with every enabled
// encoding under strategies 0..count-1. A clean strict result is tested for identity and ends the
// encoding; other results carry their strategy.
void single_step_stage(SearchInput* s, int decode, int32_t count,
                       const char* const* strategy_names, const char* op);
