// A memo of the lines each thread repaired last: text that repeats (a column of a table, log
// lines, a catalogue's recurring phrases) is searched once and its readings reused.
#pragma once

#include <cstdint>
#include <vector>

#include "repair.h"

// Looks the line up in this thread's memo, for this `top` (a key: the readings kept and what
// was searched) and the engine's current settings.
// On a hit, fills arena and cands with the stored readings and *utf8 with the line's
// well-formedness, and returns true.
bool line_memo_find(const uint8_t* line, int32_t len, int32_t top, std::vector<uint8_t>& arena,
                    std::vector<RepairCandidate>& cands, int32_t* utf8);

// Stores the readings of a line (when they fit a memo slot), replacing what the slot held. The
// line's own reading (no steps) must be the line itself.
void line_memo_store(const uint8_t* line, int32_t len, int32_t top,
                     const std::vector<uint8_t>& arena, const std::vector<RepairCandidate>& cands,
                     int32_t utf8);

// Forgets every thread's memo: the encodings, the fast path or the tables changed.
void line_memo_forget_all();
