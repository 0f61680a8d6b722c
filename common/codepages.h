// The 89 single-byte code page tables (256 code points each, U+FFFD for an undefined byte).
#pragma once

#include <cstdint>

#include "charconv.h"

// Declares the lookup tables for single-byte character sets and the prebuilt data for the opposite
// direction. Decoding needs one lookup with the byte as index, and 256 elements cover every byte
// value without a range check. For encoding, a CodepageEncoder record ties a table to its reverse
// map, and attach_codepage_encoder hands that data to a descriptor using the table. The extern is
// needed because a const array at namespace scope otherwise has internal linkage in C++.
extern const uint32_t ascii_to_unicode[256];
extern const uint32_t iso_8859_1_to_unicode[256];
extern const uint32_t iso_8859_2_to_unicode[256];
extern const uint32_t iso_8859_3_to_unicode[256];
extern const uint32_t iso_8859_4_to_unicode[256];
extern const uint32_t iso_8859_5_to_unicode[256];
extern const uint32_t iso_8859_6_to_unicode[256];
extern const uint32_t iso_8859_7_to_unicode[256];
extern const uint32_t iso_8859_8_to_unicode[256];
extern const uint32_t iso_8859_9_to_unicode[256];
extern const uint32_t iso_8859_10_to_unicode[256];
extern const uint32_t iso_8859_11_to_unicode[256];
extern const uint32_t iso_8859_13_to_unicode[256];
extern const uint32_t iso_8859_14_to_unicode[256];
extern const uint32_t iso_8859_15_to_unicode[256];
extern const uint32_t iso_8859_16_to_unicode[256];
extern const uint32_t windows_1250_to_unicode[256];
extern const uint32_t windows_1251_to_unicode[256];
// Elements are code points, not bytes, and can be far above 0xFF: byte 0x80 of Windows-1252 is
// U+20AC.
extern const uint32_t windows_1252_to_unicode[256];
extern const uint32_t windows_1253_to_unicode[256];
extern const uint32_t windows_1254_to_unicode[256];
extern const uint32_t windows_1255_to_unicode[256];
extern const uint32_t windows_1256_to_unicode[256];
extern const uint32_t windows_1257_to_unicode[256];
extern const uint32_t windows_1258_to_unicode[256];
extern const uint32_t cp437_to_unicode[256];
// A separate array from the one without "doc" in its name, with its own address, so an encoder
// record pointing at one does not stand for the other.
extern const uint32_t cp437_doc_to_unicode[256];
extern const uint32_t cp850_to_unicode[256];
extern const uint32_t cp852_to_unicode[256];
extern const uint32_t cp866_to_unicode[256];
extern const uint32_t cp737_to_unicode[256];
extern const uint32_t cp855_to_unicode[256];
extern const uint32_t cp857_to_unicode[256];
extern const uint32_t cp865_to_unicode[256];
extern const uint32_t cp858_to_unicode[256];
extern const uint32_t cp860_to_unicode[256];
extern const uint32_t cp861_to_unicode[256];
extern const uint32_t cp862_to_unicode[256];
extern const uint32_t cp863_to_unicode[256];
extern const uint32_t cp864_to_unicode[256];
extern const uint32_t cp869_to_unicode[256];
extern const uint32_t cp850_doc_to_unicode[256];
extern const uint32_t cp852_doc_to_unicode[256];
extern const uint32_t cp866_doc_to_unicode[256];
extern const uint32_t cp737_doc_to_unicode[256];
extern const uint32_t cp855_doc_to_unicode[256];
extern const uint32_t cp857_doc_to_unicode[256];
extern const uint32_t cp865_doc_to_unicode[256];
extern const uint32_t cp858_doc_to_unicode[256];
extern const uint32_t cp860_doc_to_unicode[256];
extern const uint32_t cp861_doc_to_unicode[256];
extern const uint32_t cp862_doc_to_unicode[256];
extern const uint32_t cp863_doc_to_unicode[256];
extern const uint32_t cp864_doc_to_unicode[256];
extern const uint32_t cp869_doc_to_unicode[256];
extern const uint32_t koi8_r_to_unicode[256];
extern const uint32_t koi8_u_to_unicode[256];
extern const uint32_t mac_roman_to_unicode[256];
extern const uint32_t mac_cyrillic_to_unicode[256];
extern const uint32_t mac_greek_to_unicode[256];
extern const uint32_t mac_turkish_to_unicode[256];
extern const uint32_t mac_central_europe_to_unicode[256];
extern const uint32_t mac_icelandic_to_unicode[256];
extern const uint32_t mac_croatian_to_unicode[256];
extern const uint32_t mac_romanian_to_unicode[256];
extern const uint32_t mac_arabic_to_unicode[256];
extern const uint32_t mac_hebrew_to_unicode[256];
extern const uint32_t mac_thai_to_unicode[256];
// In an EBCDIC code page such as this one, bytes below 0x80 do not match ASCII, so they need the
// lookup as well: the letter A is byte 0xC1, not 0x41.
extern const uint32_t cp037_to_unicode[256];
extern const uint32_t cp500_to_unicode[256];
extern const uint32_t cp875_to_unicode[256];
extern const uint32_t cp1026_to_unicode[256];
extern const uint32_t cp1140_to_unicode[256];
extern const uint32_t cp1141_to_unicode[256];
extern const uint32_t cp1142_to_unicode[256];
extern const uint32_t cp1143_to_unicode[256];
extern const uint32_t cp1144_to_unicode[256];
extern const uint32_t cp1145_to_unicode[256];
extern const uint32_t hp_roman8_to_unicode[256];
extern const uint32_t dec_mcs_to_unicode[256];
extern const uint32_t jis_x0201_to_unicode[256];
extern const uint32_t kz_1048_to_unicode[256];
// One element per byte leaves no place for two-byte escape sequences, so a table of this shape can
// describe only the single-byte part of the GSM alphabet.
extern const uint32_t gsm_03_38_to_unicode[256];
extern const uint32_t viscii_to_unicode[256];
extern const uint32_t atascii_to_unicode[256];
extern const uint32_t petscii_to_unicode[256];
extern const uint32_t adobe_standard_to_unicode[256];
extern const uint32_t adobe_symbol_to_unicode[256];
extern const uint32_t t61_to_unicode[256];

// The encoder side of one set above, computed by tools/gen_codepages.py as charconv would build
// it at start-up: its reverse map (reverse_count elements) and lookup tables.
struct CodepageEncoder {
    // Identifies the set this record belongs to. The record only points at the table and the data
    // below and frees none of it.
    const uint32_t* to_unicode;
    const sb_reverse_entry* reverse_map;
    // The pointer carries no length, so any walk or search of reverse_map has to be bounded by
    // this count rather than by an assumed 256.
    int32_t reverse_count;
    // Has to be tested before use. When it is null, reverse_map is the only encoding data the
    // record holds.
    const charconv_sb_tables* sb_tables;  // null for a set beyond the Basic Multilingual Plane
};
// The bound equals the number of tables declared above, so adding a set means raising it and
// adding a record. With too few initializers the remaining records would be zero-filled, with a
// null to_unicode, and the compiler would not have to object; too many are an error.
extern const CodepageEncoder Codepage_encoders[89];

// Gives a single-byte descriptor whose table is one of the sets above, and that has no map yet,
// that set's prebuilt reverse map and lookup tables. Returns whether it has a map now.
bool attach_codepage_encoder(charconv_encoding* encoding);
