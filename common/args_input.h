// The argument path: every positional argument is one input, searched on the pipeline.
#pragma once

#include <cstdint>

#include "io_settings.h"
#include "pipeline.h"

// The longest input; longer arguments are cut to it.
enum : int32_t { MAX_INPUT_LEN = 0x40000 };

// Searches the count arguments on the pipeline (after the settings' header); their records come
// in argument order. Returns the number of arguments cut to MAX_INPUT_LEN bytes. Standard output
// stays open. Needs geometry->chunk_size >= MAX_INPUT_LEN.
int64_t args_run(int count, char** inputs, const IoSettings* settings,
                 const PipelineGeometry* geometry);

// The whole argument path: args_run, then "Cut N over-long arguments to 262144 bytes" on
// standard error when arguments were cut, and standard output closed. Returns the exit status
// (0). Allocation failures end the process with status 1, write errors too.
int run_argument_inputs(int count, char** inputs, const IoSettings* settings);

// Resolves the $HEX[...] input notation in place: when the n bytes are longer than the five
// bytes "$HEX[" and begin with them, the pairs of hex digits that follow (up to the first
// non-digit or a lone last digit) are written as bytes over the start of the input and their
// number is returned. Any other input is left alone and n returned. The caller checks that the
// notation is on.
int32_t hex_input_decode(uint8_t* bytes, int32_t n);
