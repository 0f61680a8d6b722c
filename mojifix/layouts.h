// mojifix's output layouts: the repaired line, the candidate listing and the JSON record.
#pragma once

#include <cstdint>

#include "job.h"

// Repairs one input and appends its record to the Job's output: the line_processor of mojifix.
void fix_line(Job* job, const uint8_t* input, int32_t input_len);
