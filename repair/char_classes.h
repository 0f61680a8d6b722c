// Character classes of the repair cost model: the generated runs and the table built from them.
#pragma once

#include <cstdint>

// Scripts whose letters next to each other cost extra (Han and kana are one script).
enum ScriptId : uint8_t {
    SCRIPT_NONE = 0,
    SCRIPT_LATIN,
    SCRIPT_GREEK,
    SCRIPT_CYRILLIC,
    SCRIPT_HEBREW,
    SCRIPT_ARABIC,
    SCRIPT_THAI,
    SCRIPT_HAN,
    SCRIPT_HANGUL,
    SCRIPT_OTHER,
    SCRIPT_COUNT,
};

enum CharFlag : uint8_t { CF_LETTER = 1, CF_UPPER = 2, CF_LOWER = 4, CF_DIGIT = 8 };

// Marker costs in the generated runs, resolved from the East Asian encoders' tables.
enum : uint16_t { COST_IDEOGRAPH = 0xFFFF, COST_HANGUL = 0xFFFE };

// One run of the generated table: from `start` up to the next run's start.
struct CharClassRun {
    uint16_t start;
    uint16_t cost;    // hundredths, or a marker cost
    uint8_t script;   // a ScriptId (SCRIPT_NONE for what is not a letter)
    uint8_t flags;    // CharFlag bits
};
extern const CharClassRun char_class_runs[];
extern const int32_t char_class_run_count;

// What the cost model knows of one code point.
struct CharInfo {
    uint16_t cost;     // hundredths
    uint8_t script;
    uint8_t flags;
    // UTF-8 shapes in the pages that show mojibake most: bit p (6 + p, 12 + p) is set when the
    // character is the lead byte of a two (three, four) byte UTF-8 sequence in pattern page p,
    // bit SHAPE_CONT + p when it is a continuation byte there.
    uint32_t shapes;
};

enum : int32_t { PATTERN_PAGES = 6, SHAPE_CONT = 18 };

// Builds the table (once; later calls return at once). Reads the registry's East Asian
// encoders and the pattern pages, so the reverse maps need not exist. Not thread-safe: call
// before any worker starts.
void char_table_init();

// The class of cp; cp above U+FFFF gets a class by range. The table must be built.
const CharInfo& char_info(uint32_t cp);

// The letter-bigram cost (hundredths) of letter a followed by letter b: 0 unless both are letters
// of one script's bigram model and one of them is not ASCII. The table must be built.
int32_t bigram_cost(uint32_t a, uint32_t b);
