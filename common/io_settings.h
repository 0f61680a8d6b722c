// The settings record of the shared input paths and pipeline, filled by each program from its own
// command line: the shared code reads no program's option globals.
#pragma once

#include <cstdint>

#include "job.h"

// Searches one input and appends its records to the Job's output buffer. Records are appended
// whole, one input after another; the pipeline writes them in input order.
using line_processor = void (*)(Job* job, const uint8_t* input, int32_t input_len);

struct IoSettings {
    int32_t hex;                   // resolve the $HEX[...] notation on input
    int32_t threads;               // worker threads, 1 or more
    const char* header;            // written once before the first record (a TSV header), or null
    line_processor process_line;   // the program's search of one input
    // Optional per-thread working memory of the program: make_state is called once for each
    // worker's Job, by that worker as it starts and before its first input (so several may run
    // at once; null means an allocation failure), its result is the Job's state, and free_state
    // releases it at the end. Both null: no state.
    void* (*make_state)() = nullptr;
    void (*free_state)(void* state) = nullptr;
    // Nothing of the input is dropped: an over-long line comes in pieces (LINE_END_PASS) to be
    // written as they are, and a CR that ends the input is reported as LINE_END_CR.
    int32_t conserve = 0;
};
