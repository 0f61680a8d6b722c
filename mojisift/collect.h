// The search of one input as data: its records handed back to the caller instead of written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "job.h"

// One admitted result, as the program's records carry it.
struct SearchRecord {
    std::string op;        // "decode", "encode", "transcode", "transcode2"
    std::string enc;
    std::string target;    // empty when the record has none
    std::string strategy;  // empty for a clean strict conversion
    int32_t errors;        // 1 when the conversion reported errors
    std::string output;    // the result's bytes
};

// Runs the search of one input (process_line, under the run settings of options.h with
// OutFormat set to FORMAT_RECORDS) and returns its records in the order the program writes
// them. The Job is the calling thread's own (job_prepare); nothing is written to its output.
std::vector<SearchRecord> search_records(Job* job, const uint8_t* input, int32_t input_len);

// Called by the record layouts for each record while search_records runs on this thread.
void collect_record(const uint8_t* result, int32_t result_len, const char* op, const char* enc,
                    const char* target, const char* strategy, int32_t errors);
