// The stream input path: opens the file or standard input and consumes it.
//
// For now the lines are read and ignored: the chunked reader, the line splitter and the worker
// pool that feeds them to the search are still to come and will replace the body of the loop.
#include "stream_input.h"

#include <cstdio>
#include <cstring>

#include "options.h"
#include "output.h"

int run_stream_input(const char* path) {
    FILE* in = stdin;
    if (path != nullptr && strcmp(path, "-") != 0) {
        in = fopen(path, "rb");
        if (in == nullptr) {
            fprintf(stderr, "Can't open: %s\n", path);
            return 1;
        }
    }
    if (OutFormat == FORMAT_TSV) fputs(tsv_header(DoSuggest), stdout);

    static char chunk[1 << 16];
    while (fread(chunk, 1, sizeof chunk, in) == sizeof chunk) {
    }

    if (in != stdin) fclose(in);
    release_encoding_lists();
    output_close();
    return 0;
}
