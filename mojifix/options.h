// mojifix's run settings: parsed from the command line at start-up, read-only afterwards.
#pragma once

#include <cstdint>

#define MOJIFIX_VERSION "1.1.0"

enum { FIX_FORMAT_LINES = 0, FIX_FORMAT_JSON = 1 };

struct FixOptions {
    int32_t format;        // FIX_FORMAT_LINES or FIX_FORMAT_JSON
    int32_t top;           // candidates listed per input; 0 writes the chosen reading alone
    int32_t explain;       // say what happened to each input
    int32_t hex;           // $HEX[...] on input, and for outputs that are not UTF-8
    int32_t threads;       // worker threads, 1 to 256
    int32_t detect;        // the positional arguments are files whose encoding is wanted
    int32_t arguments;     // the inputs are the positional arguments (each gets a LF)
    const char* file;      // -f value, or null
    char** include;        // -e names, one per comma-separated piece
    int32_t ninclude;
    char** exclude;        // -x names
    int32_t nexclude;
};

extern FixOptions Fix;

// The usage text of --help and of command-line errors.
extern const char fix_usage_text[];

// Parses the options into Fix with getopt_long (argv may be permuted so that the positional
// arguments come last). Returns the index of the first positional argument. Exits for help,
// version, a bad option or format word. To parse again in the same process, set optind to 0.
int parse_fix_options(int argc, char** argv);

// The whole start-up: options, the report of unknown encoding names, the encoding selection and
// the repair engine. Returns the index of the first positional argument.
int fix_startup(int argc, char** argv);

// Releases the -e and -x name lists.
void fix_release();
