// Encoding detection: which encodings most likely wrote a sample of bytes, judged by structure
// (byte order marks, UTF-8, escape sequences, zero bytes) and by the model of real text.
#pragma once

#include <cstdint>

struct DetectGuess {
    int16_t encoding;    // index in the registry
    int16_t model;       // the text model (language) that read it best, -1 for a structural fact
    int32_t cost;        // hundredths of a bit for the scored sample: the text's cost under that
                         // model, the encoding's prior and its penalties; lower is likelier
    int32_t confidence;  // 0..1000: how sure the first guess is against the next distinct reading
};

// Ranks the enabled encodings that read the len bytes cleanly, best first, and writes up to max
// of them (max >= 1). Returns how many were written.
//
// A result of 0 means the bytes are no text: empty, or nothing but zero bytes (the caller says
// "empty" or "binary"); it is also 0 when no enabled encoding reads them at all.
//
// Structural facts decide alone, with confidence 1000: a byte order mark (UTF-8, UTF-16, UTF-32),
// well-formed UTF-8 with enough multi-byte characters, ISO-2022-JP's escapes in 7-bit data, and
// pure ASCII ("ASCII" first, its supersets after it at the same cost). Otherwise every reading is
// priced by the model, and the guesses after the first are the runners-up in order. Large inputs
// are judged on a sample of their lines with bytes of 0x80 and above. An ending cut inside a
// character is the caller's to avoid (cut at a line end). repair_setup must have run.
int32_t detect_encodings(const uint8_t* bytes, int32_t len, DetectGuess* out, int32_t max);
