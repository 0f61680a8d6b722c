// The argument path: every positional argument is one input, searched on the main thread.
#pragma once

#include <cstdint>

#include "io_settings.h"

// The longest input; longer arguments and lines are cut to it.
enum : int32_t { MAX_INPUT_LEN = 0x40000 };

// Searches the count arguments in order with one Job through settings->process_line (after the
// settings' header), writes all their records to standard output and returns the exit status
// (0). Allocation failures end the process with status 1, write errors too.
int run_argument_inputs(int count, char** inputs, const IoSettings* settings);

// Resolves the $HEX[...] input notation in place: when the n bytes are longer than the five
// bytes "$HEX[" and begin with them, the pairs of hex digits that follow (up to the first
// non-digit or a lone last digit) are written as bytes over the start of the input and their
// number is returned. Any other input is left alone and n returned. The caller checks that the
// notation is on.
int32_t hex_input_decode(uint8_t* bytes, int32_t n);
