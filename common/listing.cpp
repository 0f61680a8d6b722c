// The encoding listing of --list-encodings: every registry entry, -e and -x notwithstanding.
#include "listing.h"

#include "registry.h"

// Walks the registry up to its null-named end entry, printing and counting rows, so the printed
// total matches the return value.
int print_encoding_listing(FILE* out) {
    fprintf(out, "%-30s  %s\n", "Encoding", "Aliases");
    fprintf(out, "%-30s  %s\n", "--------", "-------");
    int rows = 0;
    for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr; entry++) {
        fprintf(out, "%-30s ", entry->descriptor.name);
        // Looking one ahead to the list's null end leaves the last alias without a comma.
        for (const char* const* alias = entry->aliases; *alias != nullptr; alias++)
            fprintf(out, " %s%s", *alias, alias[1] != nullptr ? "," : "");
        fputc('\n', out);
        rows++;
    }
    fprintf(out, "\n%d encodings\n", rows);
    return rows;
}
