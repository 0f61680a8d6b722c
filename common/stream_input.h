// The stream input path: the inputs are the lines of a file or of standard input.
#pragma once

#include <cstdint>

#include "io_settings.h"
#include "pipeline.h"

// A line of this many bytes or more before its line end is skipped.
enum : int32_t { READ_LINE_MAX = 0x40000 };

struct StreamStats {
    int64_t skipped;     // over-long lines skipped
    int32_t read_errno;  // errno of a failed read, 0 when none
};

// Reads the descriptor to its end and searches every line on the pipeline: each read is split at
// once, so lines typed on a terminal or trickling through a pipe are searched as they come, and
// a regular file is read in chunks of the geometry's size. `progress` (may be null) gets the
// pipeline's reports. Standard output stays open. Needs geometry->chunk_size > 2 * line_max.
void stream_run(int fd, const IoSettings* settings, const PipelineGeometry* geometry,
                int32_t line_max, void* progress, StreamStats* stats);

// Runs the stream path on the file `path`; "-" or a null path stands for standard input. Shows
// the progress line when standard error is a terminal and the input a regular file; at the end
// reports "Skipped N over-long lines" on standard error when there were any. Returns the exit
// status of the run (1 when the file cannot be opened or a read failed).
int run_stream_input(const char* path, const IoSettings* settings);
