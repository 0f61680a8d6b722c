// Signatures of single-byte passes, known before a pass runs: two single-byte sets that read
// every distinct byte of an input alike (decode), or write every distinct character of it alike
// (encode), give the same results under every strategy, so with deduplication on only the first
// of them needs to run.
#pragma once

#include <cstdint>

#include "charconv.h"

struct AsciiIdentity;

class InputAlphabet {
public:
    // Takes the input of the next search (kept by pointer while it lasts); what each signature
    // needs of it is gathered at its first use.
    void start(const uint8_t* in, int32_t len);

    // The signature of decoding the input with the registry entry `e`, or 0 when it has none
    // (not a single-byte set, or no table).
    uint64_t decode_signature(int32_t e);
    // The signature of encoding the input (valid UTF-8) into the registry entry `e`, or 0 when
    // it has none (not a single-byte set, or too many distinct characters to be worth it).
    uint64_t encode_signature(int32_t e);

    enum : int32_t { MAX_CHARACTERS = 512 };

private:
    void gather_bytes();
    void gather_characters();

    const AsciiIdentity* identity_ = nullptr;  // every set's, made at the first start
    const uint8_t* in_ = nullptr;
    int32_t len_ = 0;
    int32_t bytes_ready_ = 0;
    int32_t characters_ready_ = 0;
    uint64_t low_[2] = {};    // bit b: byte (or character) b < 0x80 is in the input
    int32_t high_count_ = 0;  // distinct bytes 0x80..0xFF, ascending
    uint8_t high_[128];
    int32_t character_count_ = 0;  // distinct characters above U+007F, ascending; -1 when too many
    uint32_t characters_[MAX_CHARACTERS];
};
