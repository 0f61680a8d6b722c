// The encoding of a whole file, decided once: byte order marks, UTF-16 and UTF-32 by their
// zero bytes, UTF-8, and for the rest the engine's detection over the lines that are not UTF-8.
// This is the one place that asks the engine about a file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "repair_detect.h"

enum FileKind : int32_t {
    FILE_EMPTY = 0,    // no bytes
    FILE_BINARY,       // NUL bytes that are not UTF-16 or UTF-32
    FILE_ASCII,        // ASCII only
    FILE_UTF8,         // well-formed UTF-8 (with or without a byte order mark)
    FILE_UNICODE,      // UTF-16 or UTF-32 (with or without a byte order mark)
    FILE_LEGACY,       // no line is UTF-8 beyond ASCII: one legacy page
    FILE_MIXED,        // UTF-8 lines and lines in a legacy page
    FILE_UNKNOWN,      // not UTF-8 and no enabled encoding reads it cleanly
};

enum : int32_t { FILE_CANDIDATES = 5 };

struct FileEncoding {
    int32_t kind;         // a FileKind
    int32_t encoding;     // registry index of the file's encoding (UTF-8 for a mixed file), or
                          // -1 for an empty, binary or unknown file
    int32_t legacy;       // registry index of the legacy page of the lines that are not UTF-8
                          // (FILE_LEGACY, FILE_MIXED), else -1
    int32_t bom;          // bytes of the byte order mark at the start, 0 without one
    double confidence;    // 0 to 1
    DetectGuess candidates[FILE_CANDIDATES];  // the engine's ranking of the legacy lines
    int32_t ncandidates;
    int64_t lf, crlf, cr; // line terminators, counted in the decoded text
};

// Decides the encoding of the n bytes of a file. repair_setup must have run.
FileEncoding decide_file_encoding(const uint8_t* data, size_t n);

// The legacy set (a single-byte page or an East Asian double-byte set; registry index) of the
// lines of a regular file that are not UTF-8, decided once from all of them, or -1: no such line,
// lines of several sets (most of them, each alone, read best in another set), zero bytes
// (UTF-16, UTF-32 or binary data), no legacy set reads them, not a regular file, or a read
// error. Reads the file a piece at a time with pread (the descriptor's offset stays), in
// memory of its own of about a megabyte. repair_setup must have run.
int32_t raw_lines_set(int fd);

// Whether an encoding (registry index) is a legacy set: a single-byte page or an East Asian
// double-byte set.
bool legacy_set(int32_t encoding);

// A short English name of the decision for reports: "Windows-1251", "UTF-8 with Windows-1252
// lines", "empty", "binary" ...; written into buf (room for size bytes).
void file_encoding_name(const FileEncoding& f, char* buf, size_t size);
