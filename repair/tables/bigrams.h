// Letter-bigram costs per script (generated data in bigrams.cpp).
#pragma once

#include <cstdint>

enum : int32_t { BIGRAM_MODELS = 3 };  // Latin, Greek, Cyrillic

// One script's model: its alphabet size n and the n * n costs (hundredths) of letter a followed
// by letter b at costs[a * n + b].
struct BigramModel {
    int32_t size;
    const uint8_t* costs;
};

// A letter of a model, upper- and lower-case forms alike, sorted by code point.
struct BigramLetter {
    uint16_t codepoint;
    uint8_t model;
    uint8_t index;
};

extern const BigramModel bigram_models[BIGRAM_MODELS];
extern const BigramLetter bigram_letters[];
extern const int32_t bigram_letter_count;
