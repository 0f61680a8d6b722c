// Hex digits and the $HEX[...] test of the field encoders, per instruction set, chosen at start-up.
#pragma once

#include <cstdint>

// The instruction sets with a kernel set of their own, slowest first.
enum HexIsa : int32_t { HEX_ISA_SCALAR, HEX_ISA_SSE2, HEX_ISA_SSSE3, HEX_ISA_AVX2, HEX_ISA_COUNT };

struct HexKernels {
    // Lowercase hex digits of n bytes (n >= 0), two per byte in memory order, into p.
    void (*digits)(uint8_t* p, const uint8_t* bytes, int32_t n);
    // Whether the bytes need the $HEX[...] notation: some byte outside 0x20..0x7E, or a colon.
    // False for n <= 0.
    bool (*needs_notation)(const uint8_t* bytes, int32_t n);
    // Writes a data line into p: the bytes unchanged, or "$HEX[" their digits "]" when they need
    // the notation, then a line feed. Returns the bytes written; p has room for 2 * len + 7.
    // len <= 0 writes the line feed alone. Writes nothing past what it returns.
    int32_t (*data_line)(uint8_t* p, const uint8_t* bytes, int32_t len);
};

// The kernels in use: the fastest this processor runs, from before main() on.
extern HexKernels Hex_kernels;

// Whether this build and processor can run the kernels of isa.
bool hex_isa_available(HexIsa isa);

// Puts the kernels of isa in use (the tests compare every set); returns false and changes
// nothing when isa is not available. Not for use while other threads encode.
bool hex_isa_select(HexIsa isa);

// The fastest available instruction set.
HexIsa hex_isa_best();
