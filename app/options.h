// Run settings: parsed from the command line at start-up, read-only once any input is processed.
#pragma once

#include <cstdint>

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

enum { OP_DECODE = 1, OP_ENCODE = 2, OP_TRANSCODE = 4 };
enum { FORMAT_LINES = 0, FORMAT_JSON = 1, FORMAT_TSV = 2 };
