// Reference copy (simple loops, kept for differential tests): Internal interface between the encoding frame (encode.cpp) and the encoders of each kind.
#pragma once

#include <cstdint>

#include "charconv.h"
#include "charconv_reference.h"

namespace charconv_ref {

// Each encoder below is called by charconv_encode with in_len >= 0 and out_size >= 0; the flag is
// cleared by charconv_encode before single_byte_encode, and by the UTF-16 and UTF-32 bodies
// themselves. Results are as for charconv_encode: the number of bytes written, or -1.

// Hands one character the target cannot represent (or, for single-byte targets, an invalid input
// sequence: codepoint 0xFFFFFFFF) to encode strategy `strategy` and appends its replacement at
// out[pos]. Sets *errors to 1. Returns the new output position, or -1 when the strategy refuses
// or the replacement does not fit into out_size. Shared with the East Asian encoders.
int32_t encode_unencodable(int32_t strategy, uint32_t codepoint, const uint8_t* seq,
                           int32_t seq_len, uint8_t* out, int32_t out_size, int32_t pos,
                           int32_t* errors);

// Single-byte sets: reverse map by bisection, or a scan of `to_unicode` where no map was built.
int32_t single_byte_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                           uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors);

// UTF-7 (RFC 2152) with the choices described in utf7_encode.cpp. Invalid input is skipped.
int32_t utf7_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size);

// UTF-16 and UTF-32 without a byte order mark; big_endian is 1 or 0. They set *errors to 0 and
// never to 1: invalid input sequences are skipped.
int32_t utf16_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian);
int32_t utf32_encode_impl(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                          int32_t* errors, int32_t big_endian);

// CESU-8: UTF-8 below U+10000, a surrogate pair of two 3-byte sequences above. Invalid input is
// skipped.
int32_t cesu8_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size);

}  // namespace charconv_ref
