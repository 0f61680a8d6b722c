// The data of the text fixes, written by tools/gen_text_fix_tables.py (see the banners).
#pragma once

#include <cstdint>

// Constant lookup tables: HTML reference names with their text, data for NFC, and single code
// points with their replacements. Names must stay in ascending byte order and the width and
// ligature rows in ascending code point order, because the text fixes find them by binary search
// and would miss a row out of place.
struct HtmlEntity {
    const char* name;  // without '&' and ';'
    const char* text;  // UTF-8, one or two characters
};
extern const HtmlEntity html_entities[];
extern const int32_t html_entity_count;

struct NfcDecomposition {
    uint32_t cp;
    uint16_t offset;  // in nfc_decomposition_pool
    uint8_t len;
};
struct NfcCombining {
    uint32_t cp;
    uint8_t ccc;
};
struct NfcComposition {
    uint32_t first;
    uint32_t second;
    uint32_t composite;
};
struct NfcRange {
    uint32_t lo;
    uint32_t hi;
};
extern const NfcDecomposition nfc_decompositions[];
extern const int32_t nfc_decomposition_count;
extern const uint32_t nfc_decomposition_pool[];
extern const NfcCombining nfc_combining[];
extern const int32_t nfc_combining_count;
extern const NfcComposition nfc_compositions[];
extern const int32_t nfc_composition_count;
extern const NfcRange nfc_check_ranges[];
extern const int32_t nfc_check_range_count;

// A target of U+3099 or U+309A is first tried as a composition with the character written before
// it.
struct WidthForm {
    uint32_t cp;
    uint32_t target;
};
struct Ligature {
    uint32_t cp;
    const char* letters;
};
extern const WidthForm width_forms[];
extern const int32_t width_form_count;
extern const Ligature ligatures[];
extern const int32_t ligature_count;
