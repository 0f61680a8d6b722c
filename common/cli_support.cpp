// Command-line pieces both programs share.
#include "cli_support.h"

#include <cstdlib>
#include <cstring>

#include "registry.h"

// Turns command-line text into settings and a set of enabled encodings. append_encoding_names
// builds the include and exclude lists, report_unknown_names checks such a list against the
// registry, and enable_encodings writes the resulting choice into the registry's shared enabled
// flags. The registry is walked up to the entry whose descriptor has a null name, so that end
// marker has to stay last. Names are compared through encoding_matches throughout, so checking and
// selecting agree on what a name refers to.
int32_t default_thread_count(long online_processors) {
    if (online_processors < 1) return 1;
    if (online_processors > 64) return 64;
    return int32_t(online_processors);
}

int32_t clamp_number(const char* text, int32_t low, int32_t high) {
    // strtoll saturates text beyond 64 bits; the bounds are applied before anything is narrowed,
    // so every value above the range, however long, gives the top of the range.
    long long value = strtoll(text, nullptr, 10);
    if (value < low) return low;
    if (value > high) return high;
    return int32_t(value);
}

// The list may start as null with a count of 0, since realloc then allocates. The value "a,,b"
// adds three names, the middle one empty, and an empty value adds one empty name.
void append_encoding_names(char*** list, int32_t* count, const char* value) {
    for (const char* piece = value;;) {
        const char* comma = strchr(piece, ',');
        size_t len = comma != nullptr ? size_t(comma - piece) : strlen(piece);
        char** grown = static_cast<char**>(realloc(*list, sizeof(char*) * size_t(*count + 1)));
        char* name = strndup(piece, len);
        if (grown == nullptr || name == nullptr) {
            fputs("Memory allocation failed\n", stderr);
            exit(1);
        }
        grown[*count] = name;
        *list = grown;
        *count += 1;
        // Tested only after the piece is stored, so the text after the last comma is kept too.
        if (comma == nullptr) return;
        piece = comma + 1;
    }
}

// An empty list gives 0, so encoding_selected has to test the include count itself to let "no
// includes" mean every entry.
static int names_entry(const EncodingEntry* entry, char* const* names, int32_t count) {
    for (int32_t i = 0; i < count; i++)
        if (encoding_matches(entry, names[i])) return 1;
    return 0;
}

// Ignores the enabled flags, so the answer is the same before and after enable_encodings.
static int names_some_entry(const char* name) {
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; entry++)
        if (encoding_matches(entry, name)) return 1;
    return 0;
}

// A name listed twice is reported and counted twice.
int report_unknown_names(FILE* out, char* const* names, int32_t count) {
    int unknown = 0;
    for (int32_t i = 0; i < count; i++) {
        if (names_some_entry(names[i])) continue;
        fprintf(out, "Unknown encoding: %s\n", names[i]);
        unknown++;
    }
    return unknown;
}

int encoding_selected(const EncodingEntry* entry, char* const* include, int32_t ninclude,
                      char* const* exclude, int32_t nexclude) {
    if (ninclude > 0 && !names_entry(entry, include, ninclude)) return 0;
    // Exclusion is tested last and wins: an entry named in both lists is not selected.
    if (nexclude > 0 && names_entry(entry, exclude, nexclude)) return 0;
    return 1;
}

int enable_encodings(char* const* include, int32_t ninclude, char* const* exclude,
                     int32_t nexclude, int32_t* entries) {
    int enabled = 0;
    int32_t i = 0;
    for (; encodings[i].descriptor.name != nullptr; i++) {
        EncodingEntry* entry = &encodings[i];
        entry->enabled = encoding_selected(entry, include, ninclude, exclude, nexclude);
        // Summing works as a count because encoding_selected returns exactly 0 or 1.
        enabled += entry->enabled;
    }
    *entries = i;
    return enabled;
}

void write_and_exit(const char* text) {
    bool failed = fputs(text, stderr) == EOF;
    // A buffered write can fail as late as the flush, so fputs succeeding is not enough for status
    // 0.
    if (fflush(stderr) != 0 || ferror(stderr)) failed = true;
    exit(failed ? 1 : 0);
}
