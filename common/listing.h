// The encoding listing of --list-encodings.
#pragma once

#include <cstdio>

// Writes every registry entry with its aliases, between a header and the count of rows.
// Returns the number of rows (106).
int print_encoding_listing(FILE* out);
