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

// Nonzero when `name` equals the entry's canonical name or one of its aliases, ignoring ASCII case.
int encoding_matches(const EncodingEntry* entry, const char* name);
