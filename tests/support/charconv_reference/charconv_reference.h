// The reference conversions: the library's first, straightforward loops, kept as an oracle.
//
// Every fast path of charconv must give byte for byte what these give (result, output and error
// flag) for every encoding, strategy and output size. They share the strategies and the tables
// with the library and differ only in how the codecs walk their input. Same contracts as the
// functions of the same names in charconv.h.
#pragma once

#include <cstdint>

#include "charconv.h"

namespace charconv_ref {

uint32_t charconv_utf8_decode(const uint8_t* s, int32_t len, int32_t* consumed);
int32_t charconv_utf8_encode(uint32_t codepoint, uint8_t* buf);
int32_t charconv_is_valid_utf8(const uint8_t* s, int32_t len);
int32_t charconv_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors);
int32_t charconv_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors);

}  // namespace charconv_ref
