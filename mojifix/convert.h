// Whole-file conversion to UTF-8 (--from): the file's encoding decided once, or named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_encoding.h"

struct Converted {
    std::vector<uint8_t> text;  // UTF-8, without a byte order mark
    FileEncoding decided;       // what the file was read as
    int64_t replaced;           // bytes or units that no character stood for (each now U+FFFD)
};

// Converts the n bytes of a file. `from` is a registry index, or FROM_AUTO: then a file in
// UTF-16 or UTF-32 is decoded as such, a legacy file with its page, and a mixed one line by
// line (UTF-8 lines kept, the others decoded with the file's legacy page); UTF-8 and ASCII are
// kept (less a UTF-8 byte order mark). Returns false when the file is not text (NUL bytes in
// no Unicode form, or no encoding reads it); out->decided then says why.
bool convert_to_utf8(const uint8_t* data, size_t n, int32_t from, Converted* out);
