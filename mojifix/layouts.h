// mojifix's output layouts: the repaired line, the candidate listing and the JSON record, the
// changed lines of --check and the patch of --diff.
#pragma once

#include <atomic>
#include <cstdint>

#include "charconv.h"
#include "job.h"

// What the records of one input path's run need to know beyond the options. Set by the input
// runner before each run, read by the workers during it.
struct FixRun {
    const char* name;               // the input's name in --check and --diff
    int32_t texts;                  // the inputs are --text values: each is written with a LF
    int32_t color;                  // highlight the changed characters
    const charconv_encoding* to;    // the output encoding, or null for UTF-8
    int32_t mend_page;              // with --from: the legacy set the input was converted from
                                    // (registry index), whose misreadings are looked for in
                                    // it; -1 for Unicode input (any set)
    int32_t raw_page;               // without --from: the legacy set the input's lines that are
                                    // not UTF-8 were decided to be in, from all of them (a
                                    // regular file), or -1
};
extern FixRun Run;

// Counted over the whole process by the records.
extern std::atomic<int64_t> Lines_changed;      // lines that differ from their input
extern std::atomic<int64_t> Lines_unencodable;  // lines with characters --to cannot hold

// Per-thread working memory of fix_line (the IoSettings' make_state and free_state).
void* fix_state_new();
void fix_state_free(void* state);

// Repairs one input and appends its record to the Job's output: the line_processor of mojifix.
void fix_line(Job* job, const uint8_t* input, int32_t input_len);
