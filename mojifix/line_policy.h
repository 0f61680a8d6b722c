// What mojifix does to one line: the engine's repair and the text fixes asked for, in one call
// that any front end (the program, a binding) can make with its own settings.
#pragma once

#include <cstdint>

#include "repair.h"
#include "text_fixes.h"

// The longest line that is repaired; longer ones are passed through as they are.
enum : int32_t { LINE_POLICY_MAX = 0x40000 };

struct LinePolicy {
    int32_t top;    // readings the engine keeps (1 or more); ranked[0] is the one written
    int32_t fixes;  // TEXT_FIX_ bits
    RepairScope scope = REPAIR_ALL;  // REPAIR_MENDS for text converted from its file's encoding
    int32_t page = -1;               // with REPAIR_MENDS: the set it was converted from, or -1
    int32_t file_page = -1;          // the set the file's lines that are not UTF-8 are in, or -1
};

// Per-thread working memory of fix_line_text: two buffers of text_fix_room(LINE_POLICY_MAX).
struct LineWork {
    uint8_t* buf[2];
};

// Allocates (null on failure) and frees a LineWork.
LineWork* line_work_new();
void line_work_free(LineWork* work);

struct FixedLine {
    RepairResult repair;  // the engine's readings of the line (after entities and escapes)
    const uint8_t* text;  // the line to write: the chosen reading with the fixes applied
    int32_t len;
    int32_t changed;      // 1 when text differs from the input line
};

// Repairs one line (without its line end, at most LINE_POLICY_MAX bytes): character references
// and escape sequences first (they stand for the text the engine should see), then the engine's
// repair, then the other fixes. The result points into `work` and the engine's per-thread
// memory, valid until the next call on this thread. Allocates nothing.
FixedLine fix_line_text(const LinePolicy& policy, const uint8_t* line, int32_t len,
                        LineWork* work);
