// The progress line on standard error while a regular file is searched: bytes and lines done,
// rate and time left, redrawn at most four times a second and erased at the end.
#pragma once

#include <cstdint>

struct Progress {
    int32_t enabled;      // standard error is a terminal and the input a regular file
    int32_t drawn;        // a line is on the terminal
    int64_t total;        // bytes to read from the starting position
    int64_t start_ns;
    int64_t last_ns;      // the last redraw
};

// Shows progress for the input `fd` only when standard error is a terminal and fd is a regular
// file (never in a pipeline).
void progress_open(Progress* p, int fd);

// The pipeline's report after each written batch: `offset` bytes of the input and `lines` lines
// are done. Redraws when the last redraw is a quarter of a second old. (A progress_fn of the pipeline.)
void progress_update(void* p, int64_t offset, int64_t lines);

// Erases the line, if one was drawn.
void progress_close(Progress* p);

// The text of the line (without the carriage return and the erase), for tests.
void progress_format(char* out, int32_t size, int64_t offset, int64_t total, int64_t lines,
                     double seconds);
