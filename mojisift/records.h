// The record layouts of the three output formats: lines (plain and verbose), JSON Lines and TSV.
#pragma once

#include <cstdint>

#include "job.h"
#include "options.h"
#include "output.h"

// emit_result for every form but the plain lines one.
void emit_other_record(Job* job, const uint8_t* input, int32_t input_len, const uint8_t* result,
                       int32_t result_len, const char* op, const char* enc, const char* target,
                       const char* strategy, int32_t errors, int32_t first);

// Writes one admitted result as a record of the selected format into the Job's output buffer.
// target and strategy are null when absent; op and enc never are. first is nonzero for the first
// record of the current input (the verbose lines format then writes the input's header).
// Inline: the plain lines form, the common case, is one line of the result, with no call between.
inline void emit_result(Job* job, const uint8_t* input, int32_t input_len, const uint8_t* result,
                        int32_t result_len, const char* op, const char* enc, const char* target,
                        const char* strategy, int32_t errors, int32_t first) {
    if (!DoSuggest && !DoVerbose && OutFormat == FORMAT_LINES) {
        emit_data_line(job, result, result_len, DoHex);
        return;
    }
    emit_other_record(job, input, input_len, result, result_len, op, enc, target, strategy,
                      errors, first);
}

// The JSON line of one input opens with its input fields and the results array, and closes the
// array and the object. Records inside are separated by a single ",".
void emit_json_open(Job* job, const uint8_t* input, int32_t input_len);
void emit_json_close(Job* job);
