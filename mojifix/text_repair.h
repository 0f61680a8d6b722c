// A whole text in memory repaired as the program repairs a stream of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "line_policy.h"

// Appends the repair of the n bytes at `data` to *out: the lines split by the stream path's
// rules (line_split.h, nothing dropped), each one through fix_line_text, every line end kept as
// it came (LF with the line-break fix), lines of READ_LINE_MAX bytes or more passed through.
// The bytes are what mojifix writes for the same input and policy. `work` is the calling
// thread's own.
void fix_text_buffer(const LinePolicy& policy, const uint8_t* data, size_t n, LineWork* work,
                     std::string* out);

// The TEXT_FIX_ bit of a fix's name as its option spells it without "--fix-" ("entities",
// "line-breaks", "all"; '_' taken for '-'), or 0 for an unknown name.
int32_t text_fix_named(const char* name);
