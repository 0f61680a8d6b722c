// Runs one input through the library and through the reference loops and says where they differ.
#pragma once

#include <cstdint>
#include <string>

#include "charconv.h"

namespace charconv_ref {

// Decodes (or encodes) in_len bytes with `encoding` under `strategy` in both implementations, with
// a roomy output buffer, then with the exact size of the result and one byte less, then with a
// small size picked from `size_hint`. Returns an empty string when result, output bytes and error
// flag agree everywhere, else a one-line description of the first difference.
std::string check_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                         int32_t strategy, uint32_t size_hint = 0);
std::string check_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                         int32_t strategy, uint32_t size_hint = 0);

// The same for charconv_is_valid_utf8.
std::string check_valid_utf8(const uint8_t* in, int32_t in_len);

}  // namespace charconv_ref
