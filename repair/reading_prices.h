// What a line and its readings cost under the model of real text: the line's own cost, and each
// reading priced once per line, by its best model or in full.
#pragma once

#include <cstdint>

#include "search_setup.h"
#include "text_model.h"

// How a reading is priced: by its best model, the pairs of two ASCII characters shared by all
// models; or in full, every pair under the model's own costs, where a few letters of one Latin
// alphabet or another differ and only the language of the words around them tells which reads
// better (legacy text of a Latin page shown as another, raw bytes of some page).
enum Pricing : uint8_t { PRICE_SHARED = 0, PRICE_FULL = 1 };

struct LinePrice {
    int32_t cost;             // hundredths of a bit, under the model that fits the line best
    int32_t model;            // that model
    const uint16_t* symbols;  // the line as the model's symbols, until the next line is priced
    int32_t symbol_count;
};

// Prices a line as the base its readings are priced from, and forgets the readings of the line
// before (per thread).
LinePrice price_line(const uint8_t* line, int32_t len);

// The cost of a reading of that line under the model that fits it best (legacy text under the
// languages of the page it was saved in), in hundredths of a bit; COST_UNBOUNDED (and model -1)
// when every model prices it above bound (hundredths). Sets *script to its main script when
// script is not null. A text priced before for this line, the same way, is not priced again:
// several pages often turn a line into the same text (UTF-8 read as Windows-1252, Latin-1,
// ISO-8859-15...). With may_give_up, a text unlike the line is priced pair by pair only until
// every model has passed the bound by a wide margin: for readings that seldom come near it (the
// legacy readings of a line, most of which garble it further).
int32_t price_reading(const uint8_t* text, int32_t len, int32_t bound, int32_t* model,
                      int32_t* script, const SearchPage* saved, Pricing pricing,
                      bool may_give_up = false);

// What price_reading gives the reading that is the line with some of its symbols changed in place
// (the symbols of its characters put in, as text_model_symbols gives them), priced the same way,
// without writing the text: the same cost, or COST_UNBOUNDED when it is above bound. Priced in
// full, the line is worked out in full only when the most the changes can gain leaves the
// reading within bound. Sets *model to the model that fits it best (-1 with COST_UNBOUNDED).
int32_t price_reading_changed(const SymbolChange* changes, int32_t n, int32_t bound,
                              const SearchPage* saved, Pricing pricing, int32_t* model);
