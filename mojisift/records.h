// The record layouts of the three output formats: lines (plain and verbose), JSON Lines and TSV.
#pragma once

#include <cstdint>

#include "job.h"

// Writes one admitted result as a record of the selected format into the Job's output buffer.
// target and strategy are null when absent; op and enc never are. first is nonzero for the first
// record of the current input (the verbose lines format then writes the input's header).
void emit_result(Job* job, const uint8_t* input, int32_t input_len, const uint8_t* result,
                 int32_t result_len, const char* op, const char* enc, const char* target,
                 const char* strategy, int32_t errors, int32_t first);

// The JSON line of one input opens with its input fields and the results array, and closes the
// array and the object. Records inside are separated by a single ",".
void emit_json_open(Job* job, const uint8_t* input, int32_t input_len);
void emit_json_close(Job* job);
