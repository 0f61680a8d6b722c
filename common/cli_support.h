// Command-line pieces both programs share: number clamping, thread counts, -e/-x name lists,
// encoding selection and the help/version exit.
#pragma once

#include <cstdint>
#include <cstdio>

// Thread limit for a processor count as reported by sysconf: below 1 (a failed query included)
// gives 1, above 64 gives 64.
int32_t default_thread_count(long online_processors);

// A numeric option value: strtoll in base 10 (no digits give 0), raised to `low` and lowered to
// `high`; a number too large for 32 or even 64 bits gives `high`.
int32_t clamp_number(const char* text, int32_t low, int32_t high);

// Appends each comma-separated name of an -e or -x value to the list as its own allocated copy
// (no encoding name or alias holds a comma); an empty piece is kept as a name that matches
// nothing. An allocation failure ends the process with status 1.
void append_encoding_names(char*** list, int32_t* count, const char* value);

// Writes "Unknown encoding: NAME" to `out` for each name that is neither the name nor an alias of
// any registry entry. Returns how many there were.
int report_unknown_names(FILE* out, char* const* names, int32_t count);

// Whether the -e/-x lists select an entry: named by an include name (or there are none) and by
// no exclude name.
struct EncodingEntry;
int encoding_selected(const EncodingEntry* entry, char* const* include, int32_t ninclude,
                      char* const* exclude, int32_t nexclude);

// Sets each registry entry's enabled flag by encoding_selected. Returns the number of enabled
// entries; *entries receives the number of entries in the registry.
int enable_encodings(char* const* include, int32_t ninclude, char* const* exclude,
                     int32_t nexclude, int32_t* entries);

// Writes text to standard error and ends the process: status 0, or 1 when the text could not be
// written (help and version).
[[noreturn]] void write_and_exit(const char* text);
