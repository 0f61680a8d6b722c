// The inputs of a run in command-line order (files, standard input, texts), each searched on the
// pipeline and written to standard output, -o FILE, or back into the file (--in-place).
#pragma once

// Runs every input of Fix and writes the closing messages. Returns the exit status: 0; 1 when
// an input could not be read or written, when --check or --diff found a change, or when --to
// could not hold some character; with --check and --diff a failed input gives 2.
int run_inputs();
