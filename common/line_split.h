// The line rules of the stream path: where a line ends, which lines are inputs, which are skipped.
#pragma once

#include <cstdint>

#include "job.h"

// A line ends at a LF; a CR before the LF is not part of the input. Every LF-terminated line is
// an input, an empty one too; so is what follows the last LF at the end of the input (a CR at its
// very end dropped as well), unless that is empty. A line of line_max bytes or more before its
// line end (a CR counted) is skipped and counted. Lines that begin with "$HEX[" are decoded in
// place when do_hex is set.
//
// With `conserve` set nothing is dropped: an over-long line is returned in pieces as they come
// (the first LINE_END_PASS, the others LINE_END_PASS_MORE, the last one with its LF), still
// counted in `skipped`; a CR at the very end of the input is reported as LINE_END_CR, a line of
// that CR alone included.
struct LineSplitter {
    int32_t line_max;
    int32_t do_hex;
    int32_t skipping;   // inside an over-long line: everything up to its LF is dropped (or
                        // passed on in pieces)
    int64_t skipped;    // over-long lines skipped (or passed on) so far
    int32_t conserve = 0;
};

// Finds the next input in data[*pos, end). Returns 1 with *line (offsets from data) filled and
// *pos moved past its line end. Returns 0 when no complete line is left: *pos is then the start
// of the unfinished tail that the next read continues (set to end when the tail is over-long and
// dropped). At the end of the input (at_end set) the tail is the last line and is returned first.
int next_line(LineSplitter* splitter, uint8_t* data, uint32_t* pos, uint32_t end, int32_t at_end,
              LineEntry* line);
