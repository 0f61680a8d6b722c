// The records of --check (one line per changed line) and --diff (a patch, one hunk per changed
// line), with the changed characters highlighted when colour is on.
#pragma once

#include <cstdint>

#include "job.h"

// Appends the record of a line that the repair changed: "NAME:LINE: BEFORE → AFTER" for --check,
// a hunk with its own header for --diff. The ends are LINE_END_ values: the line's, and what the
// output gives it.
void emit_change(Job* job, const uint8_t* before, int32_t before_len, const uint8_t* after,
                 int32_t after_len, int64_t line, int32_t end, int32_t after_end);

// The bytes that two texts share at their start and at their end, cut back to whole UTF-8
// characters, the two never overlapping: what lies between differs.
void common_ends(const uint8_t* a, int32_t a_len, const uint8_t* b, int32_t b_len,
                 int32_t* prefix, int32_t* suffix);

// Whether to highlight: --color=always, or auto with standard output a terminal, NO_COLOR
// unset or empty, and TERM not "dumb".
bool color_wanted(int32_t color_option);
