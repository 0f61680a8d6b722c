// Encoding detection: the readings of a whole sample of bytes ranked with the repair cost model.
#pragma once

#include <cstdint>

struct DetectGuess {
    int16_t encoding;  // index in the registry
    int32_t cost;      // hundredths per 100 characters, with the accident cost added
};

// Ranks the enabled encodings that decode the len bytes cleanly (the Windows pages with their
// undefined bytes as C1 controls), best first, and writes up to max of them. Returns how many
// were written. An ending cut inside a character is left out of every reading. repair_setup must
// have run.
int32_t detect_encodings(const uint8_t* bytes, int32_t len, DetectGuess* out, int32_t max);
