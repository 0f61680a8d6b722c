// The text fixes that go beyond undoing a wrong conversion, each one its own pass over a line.
#pragma once

#include <cstdint>

enum : int32_t {
    TEXT_FIX_ENTITIES = 1,      // HTML character references: "caf&eacute;", "&#233;", "&#xE9;"
    TEXT_FIX_ESCAPES = 2,       // terminal escape sequences removed (CSI, OSC, two-byte ESC)
    TEXT_FIX_LIGATURES = 4,     // Latin ligatures as letters: "ﬁ" -> "fi"
    TEXT_FIX_WIDTH = 8,         // fullwidth ASCII as ASCII, halfwidth kana and Hangul as full
    TEXT_FIX_QUOTES = 16,       // curly single and double quotes as straight ones
    TEXT_FIX_NFC = 32,          // Unicode normalisation form C
    TEXT_FIX_CONTROLS = 64,     // control characters other than TAB, CR and LF removed, and a
                                // stray U+FEFF
    TEXT_FIX_LINE_BREAKS = 128, // CR LF, a lone CR, U+0085, U+2028 and U+2029 as LF
    TEXT_FIX_ALL = 255,
};

// Every pass reads len bytes at `in` and writes its result to `out`, which has room for
// text_fix_room(len) bytes, and returns the result's length. Bytes that are not well-formed
// UTF-8 pass unchanged; none of the passes allocates.
inline int32_t text_fix_room(int32_t len) { return 3 * len + 16; }

int32_t fix_entities(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_escapes(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_ligatures(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_width(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_quotes(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_controls(const uint8_t* in, int32_t len, uint8_t* out);
int32_t fix_line_breaks(const uint8_t* in, int32_t len, uint8_t* out);

// NFC of the line (mojifix/nfc.cpp). A line that is not well-formed UTF-8 is copied unchanged.
int32_t fix_nfc(const uint8_t* in, int32_t len, uint8_t* out);

// The primary composite of two characters, or 0 when they do not compose (mojifix/nfc.cpp).
uint32_t nfc_compose(uint32_t first, uint32_t second);

// Whether any pass of `fixes` could change these bytes: a cheap scan, so that clean lines skip
// the passes.
bool text_fix_needed(const uint8_t* in, int32_t len, int32_t fixes);
