// The stream input path: the inputs are the lines of a file or of standard input.
#pragma once

// Runs the stream path on the file `path`; "-" or a null path stands for standard input.
// Returns the exit status of the run (1 when the file cannot be opened).
int run_stream_input(const char* path);
