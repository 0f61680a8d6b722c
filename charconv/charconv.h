// charconv: the character conversion library of mojisift (public interface).
//
// Byte strings are a pointer and a signed 32-bit length and are not NUL-terminated.
// Conversions are pure and reentrant: no allocation, no locks, no hidden state.
#pragma once

#include <cstdint>

// Codec kinds. The numbers are fixed; both converters dispatch on them.
enum charconv_kind : int32_t {
    CHARCONV_SINGLE_BYTE = 0,
    CHARCONV_UTF8 = 1,
    CHARCONV_UTF7 = 2,
    CHARCONV_UTF16 = 3,    // byte order mark; big-endian when encoding and by default
    CHARCONV_UTF16BE = 4,
    CHARCONV_UTF16LE = 5,
    CHARCONV_UTF32 = 6,    // byte order mark; big-endian when encoding and by default
    CHARCONV_UTF32BE = 7,
    CHARCONV_UTF32LE = 8,
    CHARCONV_CESU8 = 9,
    CHARCONV_SHIFT_JIS = 10,
    CHARCONV_EUC_JP = 11,
    CHARCONV_ISO2022JP = 12,
    CHARCONV_GBK = 13,
    CHARCONV_GB18030 = 14,
    CHARCONV_BIG5 = 15,
    CHARCONV_EUC_KR = 16,
};

// One element of a single-byte reverse map: a code point and the byte that encodes it.
struct sb_reverse_entry {
    uint32_t codepoint;
    uint8_t byte;
};

// Lookup tables of one single-byte set, built beside its reverse map and read-only afterwards.
// They hold nothing the table and the map do not: the decoder and the encoder use them when they
// still belong to the descriptor's table and map, and walk the table or the map otherwise.
struct charconv_sb_tables {
    const uint32_t* to_unicode;          // the table they were built from
    const sb_reverse_entry* reverse_map; // the map the reverse lookup agrees with
    int32_t ascii_decode;                // 1 when bytes 0x00 to 0x7F decode to U+0000 to U+007F
    int32_t ascii_encode;                // 1 when U+0000 to U+007F encode to bytes 0x00 to 0x7F
    // The UTF-8 form of each byte: up to 3 bytes in utf8[b][0..2] and their count in utf8[b][3],
    // 0 for an undefined byte.
    uint8_t utf8[256][4];
    // Code point to byte in two levels, for the Basic Multilingual Plane (every table value lies
    // there): the block of 256 code points that holds cp is page[cp >> 8] (0 being a block
    // without characters), and cell (cp & 0xFF) of that block in `bytes` holds 0x100 | byte, or
    // 0 where the map has no element.
    uint8_t page[256];
    const uint16_t* bytes;
    // The same lookup in one read for U+0000 to U+07FF (ASCII and the two-byte UTF-8 forms, which
    // hold the letters of most sets): low[cp] is the byte, or 0x100 where the map has none.
    const uint16_t* low;
};

// An encoding descriptor: what conversion needs to know of an encoding.
struct charconv_encoding {
    const char* name;                // canonical name
    int32_t kind;                    // a charconv_kind value
    const uint32_t* to_unicode;      // 256 code points for CHARCONV_SINGLE_BYTE, else null
    const sb_reverse_entry* reverse_map;  // sorted by code point; built at start-up (or
                                          // given prebuilt by the program), else null
    int32_t reverse_count;           // elements in reverse_map
    int32_t ascii_compatible;        // informational only
    const charconv_sb_tables* sb_tables = nullptr;  // built with reverse_map, else null
};

// ---------------------------------------------------------------------------------------------
// UTF-8 primitives: one set of well-formedness rules for the whole program.

// Decodes the one UTF-8 sequence at s (at most len bytes looked at). Returns its code point, or
// 0xFFFFFFFF when the sequence is invalid. *consumed receives the number of bytes to skip; it is
// 0 only when len <= 0.
uint32_t charconv_utf8_decode(const uint8_t* s, int32_t len, int32_t* consumed);

// Writes the UTF-8 form of codepoint into buf (room for 4 bytes). Returns 1 to 4, or 0 (nothing
// written) above U+10FFFF. Surrogate code points are not rejected.
int32_t charconv_utf8_encode(uint32_t codepoint, uint8_t* buf);

// Returns 1 when the len bytes at s are well-formed UTF-8 (empty input included), else 0.
int32_t charconv_is_valid_utf8(const uint8_t* s, int32_t len);

// ---------------------------------------------------------------------------------------------
// Decoding.

// Decodes in_len bytes of `in`, read as `encoding`, into UTF-8 in out (capacity out_size) under
// decode strategy `strategy` (0 to 17). Returns the number of bytes written, or -1 when there is
// no result (strict failure, output or one piece would not fit, unknown kind). *errors becomes 0
// or 1 (1 when an undecodable or irregular unit was met); it is left untouched for an unknown kind.
int32_t charconv_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors);

// The 18 decode strategy names, indexed by strategy number ("strict" first).
extern const char* const charconv_decode_strategy_names[18];

// Writes the replacement for one undecodable byte into buf. Returns its length (0 to 6), or -1
// when the decode must fail (including a strategy outside 0 to 17).
int32_t apply_decode_strategy(int32_t strategy, uint32_t byte_value, uint8_t* buf);

// The same for an undecodable UTF-16 code unit (or a lone trailing byte's value). Returns 0 to 6,
// or -1. Strategies without an explicit case act as "replacement_fffd".
int32_t apply_decode_strategy_utf16(int32_t strategy, uint32_t unit, uint8_t* buf);

// The same for an undecodable UTF-32 value. Returns 0 to 10, or -1.
int32_t apply_decode_strategy_utf32(int32_t strategy, uint32_t value, uint8_t* buf);

// The library's own copy of the Windows-1252 table, for "cp1252_fallback". It sits in a namespace
// because the application defines a table of the same name beside its registry.
namespace charconv {
extern const uint32_t windows_1252_to_unicode[256];
}

// ---------------------------------------------------------------------------------------------
// Encoding.

// Encodes in_len bytes of UTF-8 text (which may hold invalid sequences) into `encoding` in out
// (capacity out_size) under encode strategy `strategy` (0 to 27). Returns the number of bytes
// written, or -1 when the conversion fails (a refusing strategy, output or a replacement that
// would not fit, an unknown kind, UTF-16 with out_size < 2 or UTF-32 with out_size < 4).
// *errors becomes 0 at the start of conversion and 1 once a character went to the strategy; the
// branches that fail at once leave it untouched.
int32_t charconv_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors);

// The 28 encode strategy names, indexed by strategy number ("strict" first).
extern const char* const charconv_encode_strategy_names[28];

// Writes the replacement for a character the target cannot represent (codepoint, or 0xFFFFFFFF
// for an invalid input sequence; seq/seq_len its bytes in the input, 1 to 4) into buf (at least
// 64 bytes). Returns the replacement length (0 allowed), or -1 when the strategy refuses
// (including a strategy outside 0 to 27).
int32_t apply_encode_strategy(int32_t strategy, uint32_t codepoint, const uint8_t* seq,
                              int32_t seq_len, uint8_t* buf);

struct charconv_translit_entry {
    uint32_t codepoint;
    const char* text;  // 1 to 4 ASCII characters; null in the terminating record
};
// 304 transliterations, then a record with a null text.
extern const charconv_translit_entry charconv_translit_table[];

struct charconv_html_entity {
    const char* name;  // null in the terminating record
    uint32_t codepoint;
};
// HTML 4.01's 252 named references plus "apos", then a record with a null name.
extern const charconv_html_entity charconv_html_entities[];

// The standard base64 alphabet, shared by UTF-7 and the encode strategies.
extern const char b64[65];

// ---------------------------------------------------------------------------------------------
// Single-byte reverse maps.

// Builds the reverse map of each of the n descriptors at `entries` that is a single-byte set with
// a table and no map yet; others are passed over. Each code point keeps the highest byte mapping
// to it. An allocation failure leaves that descriptor without a map (the encoder then scans the
// table). With each map it builds the set's lookup tables (sb_tables); where they cannot be
// built, the decoder and encoder walk the table and the map. n <= 0 does nothing.
void charconv_init_reverse_maps(charconv_encoding* entries, int32_t n);

// The byte that encodes `codepoint` in a single-byte set: the reverse map's element (so the
// highest of several bytes), found in two table reads when the set's lookup tables were built
// with its map, else by bisection of the map, or by a scan of the table (lowest byte) when there
// is no map. Returns -1 when the set has no byte for it, and for any other kind.
int32_t charconv_sb_encode_byte(const charconv_encoding* encoding, uint32_t codepoint);

// The set's encoding lookup tables while they belong to its table and map, else null (then
// charconv_sb_encode_byte walks the map).
const charconv_sb_tables* charconv_sb_encode_tables(const charconv_encoding* encoding);

// The two-table lookup alone: the byte, or -1. `tables` belongs to the set and its map.
inline int32_t charconv_sb_lookup(const charconv_sb_tables* tables, uint32_t codepoint) {
    if (codepoint > 0xFFFF) return -1;
    const uint16_t v = tables->bytes[tables->page[codepoint >> 8] * 256u + (codepoint & 0xFF)];
    return v != 0 ? static_cast<int32_t>(v & 0xFF) : -1;
}

// Orders two sb_reverse_entry elements by code point (unsigned); returns -1, 0 or 1.
int sb_reverse_cmp(const void* a, const void* b);
