// The model of real text: per-language character bigram costs learned from the corpus, and the
// scoring of a text under them.
#pragma once

#include <cstdint>

// Costs are in eighths of a bit (TEXT_MODEL_UNIT per bit); lower is likelier.
enum : int32_t {
    TEXT_MODEL_UNIT = 8,
    // A control character, a private-use or unassigned code point, a U+FFFD or a byte that is
    // not well-formed UTF-8: as dear as the dearest character the model can price.
    TEXT_MODEL_BAD_COST = 40 * TEXT_MODEL_UNIT,
    TEXT_MODEL_UNBOUNDED = INT32_MAX / 4,
    // Added to a pair of letters of two scripts side by side (Latin and Greek inside one word),
    // which ordinary text almost never has and wrong readings often make; scripts that do meet
    // (kanji and kana, Latin words in Chinese or Korean) are exempt.
    TEXT_MODEL_MIXED_SCRIPT_COST = 8 * TEXT_MODEL_UNIT,
    // Added to a lowercase letter followed by an uppercase one, either not ASCII ("fÃ" in
    // "cafÃ©"): clean text switches case inside a word almost only in names written in camel
    // case, mojibake all the time.
    TEXT_MODEL_CASE_SWITCH_COST = 4 * TEXT_MODEL_UNIT,
};

// Scripts of the model's symbols, as the generated layout numbers them.
int32_t text_model_script_latin();
int32_t text_model_script_common();
int32_t text_model_script_bad();
// Whether the script's letters are what double-byte sets mostly hold (ideographs, Hangul).
bool text_model_script_double_byte(int32_t script);

// Checks the embedded tables (a fault is fatal: the build embedded a broken file). Cheap; call
// once before any worker starts.
void text_model_init();

int32_t text_model_count();
// A model's prior, added to a text's cost under it when models are compared: one bit for each
// halving of its text from the largest model's. A language with little text (a small, flat
// model) is met less often, and would otherwise take in any odd text, a garbled one above all,
// more cheaply than the language it was written in.
int32_t text_model_prior(int32_t model);
// A language code ("de"), or "*" and a script name for a script's background model.
const char* text_model_name(int32_t model);

// A text as the model's symbols: the line boundary, one symbol per character (a byte that is not
// well-formed UTF-8 is one bad symbol; a non-ASCII character repeated in a row counts twice
// however long the run), the boundary again. `out` needs room for len + 2. Returns the number of
// symbols.
int32_t text_model_symbols(const uint8_t* text, int32_t len, uint16_t* out);

// The script of a symbol and whether it is a letter's.
int32_t text_model_symbol_script(uint16_t symbol);

// Whether a character is a letter (of any script; digits, punctuation and symbols are not).
bool text_model_letter(uint32_t cp);

// Whether a symbol is an ASCII character's (or the line boundary), and an ASCII letter's.
bool text_model_symbol_ascii(uint16_t symbol);
bool text_model_symbol_ascii_letter(uint16_t symbol);

// The cost of the symbols under one model, stopping once it passes `bound`. A pair of two ASCII
// characters (or of one and the line boundary) is priced by the shared ASCII model in every model.
int32_t text_model_cost(int32_t model, const uint16_t* symbols, int32_t count, int32_t bound);

// The models a text of this main script is scored with, and their number: the languages and the
// scripts' background models (a reading of a line, a file read in some set).
struct ModelList {
    const uint16_t* models;
    int32_t count;
};
ModelList text_model_candidates(int32_t main_script);
// The models a line as it stands is scored with: those, and for Latin text (or text with no
// letters) the folded model too, which reads a letter's forms alike. A line may be in a language
// no model knows, whose own letters the models take for rarities; a reading that swaps them for
// another language's common ones is no repair. Its readings are scored by the known ones only.
ModelList text_model_line_candidates(int32_t main_script);

// The main script of a text: the script of most of its letters (Common when it has none).
int32_t text_model_main_script(const uint16_t* symbols, int32_t count);

struct ModelScore {
    int32_t cost;    // under the best model, above `bound` when every model passed it
    int32_t model;   // that model, or -1
};

// As text_model_best, among the given models only. A text unlike the base, priced pair by pair, is
// given up once every model has passed the bound.
ModelScore text_model_best_among(const uint16_t* symbols, int32_t count, int32_t bound,
                                 const uint16_t* models, int32_t n);

// The model of a name, or -1.
int32_t text_model_find(const char* name);

// The cost of a text under the model that fits it best, with that model's prior, among those of
// its main script (all priced at once; ties go to the lower model number).
ModelScore text_model_best(const uint16_t* symbols, int32_t count, int32_t bound);

// Keeps a text (per thread) as the base that later texts near it are priced from, through the
// pairs where they differ: readings that change a few characters of a line in place, or replace
// one stretch of it. Much quicker, and the same costs.
void text_model_set_base(const uint16_t* symbols, int32_t count);

// Pricing in full: every pair under each model's own costs, the pairs of two ASCII characters
// too, so that the words around a few letters tell the language. Legacy text of one Latin page
// shown as another changes a letter or two in a line of the same words, and only the language of
// those words tells the readings apart. Keeps the text (per thread) as the base of the next
// calls and returns its cost under the best of all models, the folded one too (with their
// priors): a reading priced among some of them never gains more than the pairs it changed.
ModelScore text_model_full_set_base(const uint16_t* symbols, int32_t count);
// A text near that base, priced in full, under the best of the given models (with its prior).
ModelScore text_model_full_best_among(const uint16_t* symbols, int32_t count,
                                      const uint16_t* models, int32_t n,
                                      int32_t bound = TEXT_MODEL_UNBOUNDED);

// The symbol of a character (as text_model_symbols gives it alone).
uint16_t text_model_symbol(uint32_t cp);

// A symbol of the base changed in place: the one at index `at` (never the first or the last, the
// line boundaries) becomes `to`. Changes come in ascending order of `at`.
struct SymbolChange {
    int32_t at;
    uint16_t to;
};

// The base (text_model_set_base) with these changes, priced from it through the pairs they
// touch, under the best of the given models: the same score as the changed text's symbols give
// text_model_best_among, without writing them out.
ModelScore text_model_changed_best_among(const SymbolChange* changes, int32_t n,
                                         const uint16_t* models, int32_t count);
// The same, priced in full from the base of text_model_full_set_base (the same symbols): as
// text_model_full_best_among.
ModelScore text_model_full_changed_best_among(const SymbolChange* changes, int32_t n,
                                              const uint16_t* models, int32_t count);
// The most the changes can take off the base's cost priced in full under any of the given
// models: the largest, over them, of what the pairs they touch cost less what the pairs they make
// cost. Needs no full base: a text priced in full under the best of those models gains no more
// than this over the base's cost under the best of all models.
int32_t text_model_full_change_gain(const SymbolChange* changes, int32_t n,
                                    const uint16_t* models, int32_t count);
// The cost of a text under the best of the given models, priced pair by pair from nothing and
// given up once every model has passed `bound` (model -1 then): a text unlike the base, such as
// a legacy reading that changes most of the line's letters, is dropped before it is priced whole.
ModelScore text_model_best_within(const uint16_t* symbols, int32_t count, int32_t bound,
                                  const uint16_t* models, int32_t n);
// The main script of the base with these changes.
int32_t text_model_changed_main_script(const SymbolChange* changes, int32_t n);
