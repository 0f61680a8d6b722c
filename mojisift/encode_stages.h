// The encode and transcode stages of the search of one input.
#pragma once

#include "search.h"

// Encodes the input, read as UTF-8 text, into every enabled encoding under every encode
// strategy. The caller runs it only for valid UTF-8 input.
void encode_stage(SearchInput* s);

// Decodes the input as every enabled encoding A (replacement strategy) and encodes that text
// into every other enabled encoding B under every encode strategy. Skipped silently when its
// working buffer cannot be allocated.
void transcode_stage(SearchInput* s);
