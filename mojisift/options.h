// Run settings: parsed from the command line at start-up, read-only once any input is processed.
#pragma once

#include <cstdint>
#include <cstdio>

#include "cli_support.h"

#define MOJISIFT_VERSION "1.1.0"

extern int32_t OpMode;       // bit set: 1 decode, 2 encode, 4 transcode
extern int32_t OutFormat;    // 0 lines, 1 json, 2 tsv
extern int32_t DoHex;        // $HEX[...] notation on input and output
extern int32_t DoUnique;     // deduplicate the results of one input
extern int32_t DoNoErrors;   // hide results whose conversion reported errors
extern int32_t DoVerbose;    // verbose layout of the lines format
extern int32_t DoSuggest;    // mojibake suggestion mode
extern int32_t MaxDepth;     // transcode chain depth, 1 or more
extern int32_t Maxt;         // thread limit
extern int32_t Num_encodings;  // entries in the registry (106)

// The names given with -e and -x, in command-line order, one per comma-separated piece of each
// value (each an allocated copy, released by release_encoding_lists).
extern char** IncludeEncodings;
extern int32_t NumInclude;
extern char** ExcludeEncodings;
extern int32_t NumExclude;

enum { OP_DECODE = 1, OP_ENCODE = 2, OP_TRANSCODE = 4 };
// FORMAT_RECORDS is no output format: the records go to search_records' caller (collect.h).
enum { FORMAT_LINES = 0, FORMAT_JSON = 1, FORMAT_TSV = 2, FORMAT_RECORDS = 3 };

// The whole start-up: default thread count, options, encoding selection, the start-up line on
// standard error and the reverse maps. Ends the process itself for help, version, listing and
// every command-line error. Returns the index in argv of the first positional input (argc when
// there is none); *input_path receives the -f value, or null.
int startup(int argc, char** argv, const char** input_path);

// The steps of startup(), each usable on its own.

// Parses the options into the run settings with getopt_long (argv may be permuted so that the
// positional inputs come last). Returns the index of the first positional input. Exits for help,
// version, listing, bad option, bad mode or format word. To parse again in the same process,
// set optind to 0 first.
int parse_options(int argc, char** argv, const char** input_path);

// Sets each registry entry's enabled flag from the -e and -x values (exclusion wins) and
// Num_encodings to the number of entries. Returns the number of enabled entries.
int select_encodings();

// Writes "Unknown encoding: NAME" to `out` for each -e or -x name that is neither the name nor an
// alias of any entry, -e names first. Returns how many there were; they are not errors.
int report_unknown_encodings(FILE* out);

// Builds the reverse map of every enabled single-byte entry.
void build_reverse_maps();

// Header line of the TSV format, with or without the score column.
const char* tsv_header(int32_t suggest);

// Releases the -e and -x arrays; an input path calls it when the run ends.
void release_encoding_lists();

// The usage text of --help and of command-line errors.
extern const char usage_text[];
