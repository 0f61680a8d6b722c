// The registry of the 106 encodings the tool knows, in listing and search order.
#pragma once

#include "charconv.h"

// A registry entry: the library's descriptor, then the alias names and the per-run flag.
// A pointer to an entry is a pointer to its descriptor.
struct EncodingEntry {
    charconv_encoding descriptor;
    const char* aliases[8];  // at most 7 used; a null pointer ends the list
    int32_t enabled;         // 1 when the entry takes part in this run
};

// 106 entries, then an all-zero entry whose name is null.
extern EncodingEntry encodings[];

// Nonzero when `name` spells the entry's canonical name or one of its aliases, ignoring ASCII
// case and any '-', '_' or space between two characters of the name ("ISO_8859-1", "latin_1",
// "utf 8"). A name that begins or ends with a space, or is empty, matches nothing.
int encoding_matches(const EncodingEntry* entry, const char* name);

// The registry index of the entry that `name` spells (as encoding_matches), or -1.
int32_t encoding_index(const char* name);

// Writes up to `max` canonical names of the entries nearest to an unknown `name`: those at the
// smallest edit distance of the spellings, if it is at most a third of the name's length (an
// entry whose spelling begins with the name's counts as distance 1), in registry order.
// Returns how many were written.
int32_t closest_encoding_names(const char* name, const char** out, int32_t max);
