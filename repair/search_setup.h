// The encodings the repair search runs over, chosen once from the registry's enabled entries.
#pragma once

#include <cstdint>

#include "charconv.h"
#include "mend.h"

struct SearchPage {
    int16_t index;            // in the registry
    uint8_t single_byte;      // 1 for a single-byte set, 0 for a multi-byte one
    uint8_t sloppy;           // undefined bytes 0x80..0x9F pass as C1 controls
    int32_t accident;         // accident_prior of the encoding
    const charconv_encoding* encoding;
    // The text models of the languages written in the page (a reading of legacy text is scored
    // under them alone), or none for a page of no particular languages.
    uint16_t models[32];
    int32_t model_count;
    // 1 when those are languages written in Latin letters: a reading of legacy text saved in the
    // page is priced in full (text_model_full_best_among), the words around its letters telling
    // the language.
    uint8_t latin_languages;
};

struct SearchPages {
    SearchPage mend[128];     // ASCII supersets a UTF-8 text can be misread in
    int32_t mend_count;
    SearchPage legacy[128];   // the likelier legacy sets, for text in one shown as another
    int32_t legacy_count;
    SearchPage decode[128];   // every enabled encoding but UTF-8, for raw bytes
    int32_t decode_count;
    int16_t decode_order[128];  // indices in decode[], the likelier accidents first
    int32_t accident[256];    // accident_prior by registry index
    int32_t file_prior[256];  // file_prior by registry index
    // Text saved in one legacy page and shown as another: the pairs people meet (a Central
    // European, Greek, Turkish, Hebrew, Arabic, Baltic, Thai or East Asian file opened as
    // Western; Cyrillic files opened in the other Cyrillic pages).
    struct LegacyPair {
        int16_t shown;        // index in legacy[]
        int16_t saved;        // index in legacy[]
    } pairs[128];
    int32_t pair_count;
};

extern SearchPages Pages;

// The pages of Pages.mend (the first 64) in which the text could hold a UTF-8 sequence. A
// single-byte page: a character the page writes as a lead byte (0xC2..0xF4) before one it writes
// as a continuation byte, before "?" or U+FFFD (a lost byte), or (in a page with the no-break
// space at 0xA0) before a space (a lost one), or as 0xC2 or 0xC3 before ASCII, before a lead
// byte or at the end (a dropped one). A double-byte page: a run of non-ASCII characters that
// starts with one the page writes with a first byte 0xC2..0xF4. A page not in the mask has
// nothing to mend in the text. Bit p stands for Pages.mend[p].
uint64_t mend_pages_possible(const MendText& text);

// Whether double-byte mend page p (below 64) is taken to write cp with a first byte 0xC2..0xF4:
// the table behind mend_pages_possible, for the tests (true for any other page).
bool mend_wide_lead(int32_t p, uint32_t cp);

// Whether an encoding kind is one of the East Asian double-byte sets (GBK, GB18030, Big5,
// Shift_JIS, EUC-JP, EUC-KR).
bool east_asian_kind(int32_t kind);

// Fills Pages from the enabled registry entries (building their reverse maps) and the character
// table. Call once before any worker starts.
void search_pages_setup();
