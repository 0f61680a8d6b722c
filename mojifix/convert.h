// Whole-file conversion to UTF-8 (--from): the file's encoding decided once, or named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file_encoding.h"

// Where the UTF-8 text goes, piece by piece (a pipe, a counter).
struct ConvertSink {
    void (*write)(void* arg, const uint8_t* bytes, size_t n);
    void* arg;
};

struct Converted {
    FileEncoding decided;  // what the file was read as
    int64_t replaced;      // pieces in which some bytes decoded to U+FFFD
};

// Converts the n bytes of a file. `from` is a registry index, or FROM_AUTO: then a file in
// UTF-16 or UTF-32 is decoded as such, a legacy file with its page, and a mixed one line by
// line (UTF-8 lines kept, the others decoded with the file's legacy page); UTF-8 and ASCII are
// kept (less a UTF-8 byte order mark). The text goes to `sink` in pieces of at most a few MiB.
// Returns false, having written nothing, when the file is not text (NUL bytes in no Unicode
// form, or no encoding reads it); out->decided then says why. With FROM_AUTO, `decided` may
// give decide_file_encoding's answer for these bytes, already worked out.
bool convert_to_utf8(const uint8_t* data, size_t n, int32_t from, const ConvertSink& sink,
                     Converted* out, const FileEncoding* decided = nullptr);
