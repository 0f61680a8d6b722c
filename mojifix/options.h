// mojifix's run settings: parsed from the command line at start-up, read-only afterwards.
#pragma once

#include <cstdint>

#include "line_policy.h"

#define MOJIFIX_VERSION "1.1.0"

enum { FIX_FORMAT_LINES = 0, FIX_FORMAT_JSON = 1 };

// What the run writes: the repaired text (or a report of it), the changed lines, or a patch.
enum { FIX_MODE_REPAIR = 0, FIX_MODE_CHECK = 1, FIX_MODE_DIFF = 2 };

enum { FIX_COLOR_AUTO = 0, FIX_COLOR_ALWAYS = 1, FIX_COLOR_NEVER = 2 };

// --from: no conversion, the encoding decided from each file, or a registry index (0 and up).
enum : int32_t { FROM_NONE = -1, FROM_AUTO = -2 };

// One input, in command-line order: a file ("-" for standard input) or a literal text.
struct FixInput {
    int32_t is_text;
    const char* value;
};

struct FixOptions {
    int32_t format;        // FIX_FORMAT_LINES or FIX_FORMAT_JSON
    int32_t top;           // candidates listed per input; 0 writes the chosen reading alone
    int32_t explain;       // say what happened to each input
    int32_t hex;           // $HEX[...] on input, and for outputs that are not UTF-8 or hold LF/CR
    int32_t threads;       // worker threads, 1 to 256
    int32_t detect;        // name the encoding of each file instead of repairing
    int32_t mode;          // a FIX_MODE_ value
    int32_t color;         // a FIX_COLOR_ value, as given
    int32_t from;          // FROM_NONE, FROM_AUTO or a registry index
    int32_t to;            // registry index of the output encoding, or -1 for UTF-8
    int32_t fixes;         // TEXT_FIX_ bits
    const char* output;    // -o FILE, or null
    int32_t in_place;      // -i: each file is rewritten
    const char* suffix;    // -i's backup suffix, or null for none
    FixInput* inputs;      // in command-line order; none means standard input
    int32_t ninputs;
    char** include;        // -e names, one per comma-separated piece
    int32_t ninclude;
    char** exclude;        // -x names
    int32_t nexclude;
};

extern FixOptions Fix;

// The text of --help.
extern const char fix_usage_text[];

// Parses the options and inputs into Fix (inputs kept in their order). Exits for help and
// version (status 0, on standard output) and for usage errors (two lines on standard error,
// status 2). To parse again in the same process, set optind to 0 and call fix_release first.
void parse_fix_options(int argc, char** argv);

// The whole start-up: options, encoding names (an unknown one is a usage error), the encoding
// selection and the repair engine.
void fix_startup(int argc, char** argv);

// The line policy of this run's options.
LinePolicy fix_line_policy();

// Releases the lists of names and inputs.
void fix_release();

// "mojifix: MESSAGE" and "Try 'mojifix --help' for more information." on standard error, then
// exit status 2.
[[noreturn]] void usage_error(const char* format, ...) __attribute__((format(printf, 1, 2)));
