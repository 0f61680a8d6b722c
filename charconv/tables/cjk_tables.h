// Declarations of the East Asian decode indexes, their encode tables and the GB18030 range table.
//
// The data lives in the generated files beside this header (tools/gen_cjk_tables.py writes them
// from the WHATWG Encoding Standard indexes). Every table is constant and read-only.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Decode indexes: code points indexed by a cell number ("pointer") computed from the bytes.
// 0 marks an unmapped cell; no table maps a cell to U+0000. Values may lie above U+FFFF (Big5).

// CP932's double-byte repertoire in JIS X 0208 layout: (row - 1) * 94 + (cell - 1), rows 1 to 118
// and 12 cells of row 119. The user-defined rows 95 to 114 are unmapped.
inline constexpr int32_t jis0208_cells = 11104;
extern const uint32_t jis0208_decode[jis0208_cells];

// JIS X 0212 as EUC-JP carries it after 0x8F: (row - 1) * 94 + (cell - 1), up to row 77 cell 67.
inline constexpr int32_t jis0212_cells = 7211;
extern const uint32_t jis0212_decode[jis0212_cells];

// The GBK / GB18030 two-byte area: (lead - 0x81) * 190 + (trail - 0x40), trail 0x80 and up one
// less. Every cell is mapped.
inline constexpr int32_t gb18030_cells = 23940;
extern const uint32_t gb18030_decode[gb18030_cells];

// Big5 with HKSCS: (lead - 0x81) * 157 + (trail - 0x40) for trail 0x40-0x7E,
// (lead - 0x81) * 157 + (trail - 0x62) for trail 0xA1-0xFE.
inline constexpr int32_t big5_cells = 19782;
extern const uint32_t big5_decode[big5_cells];

// Unified Hangul Code (CP949): (lead - 0x81) * 190 + (trail - 0x41), leads 0x81-0xFD.
inline constexpr int32_t euc_kr_cells = 23750;
extern const uint32_t euc_kr_decode[euc_kr_cells];

// ---------------------------------------------------------------------------------------------
// GB18030 four-byte area. A four-byte sequence b0 b1 b2 b3 has the linear value
// ((b0 - 0x81) * 10 + (b1 - 0x30)) * 1260 + (b2 - 0x81) * 10 + (b3 - 0x30). Each record starts a
// run of consecutive values mapping to consecutive code points; ascending in both fields, from
// (0, U+0080) to (189000, U+10000). The BMP runs follow the 2000 edition (value 7457 is U+1E3F).
struct gb18030_range {
    uint32_t pointer;
    uint32_t codepoint;
};
inline constexpr int32_t gb18030_range_count = 207;
extern const gb18030_range gb18030_ranges[gb18030_range_count];

// ---------------------------------------------------------------------------------------------
// Encode tables: the exact inverses of the decode indexes, sorted by strictly ascending code
// point. A code point found at several cells keeps the lowest cell number.
struct cjk_encode_entry {
    uint32_t codepoint;
    uint16_t pointer;
};

inline constexpr int32_t jis0208_encode_count = 7326;   // U+00A7 to U+FFE5, cells 0 to 8647
inline constexpr int32_t jis0212_encode_count = 6067;   // U+00A1 to U+FF5E, cells 108 to 7210
inline constexpr int32_t gb18030_encode_count = 23939;  // U+00A4 to U+FFE5, cells 0 to 23939
inline constexpr int32_t big5_encode_count = 18490;     // U+00A7 to U+2F9D4, cells 942 to 19781
inline constexpr int32_t euc_kr_encode_count = 17048;   // U+00A1 to U+FFE6, cells 0 to 23749

extern const cjk_encode_entry jis0208_encode[jis0208_encode_count];
extern const cjk_encode_entry jis0212_encode[jis0212_encode_count];
extern const cjk_encode_entry gb18030_encode[gb18030_encode_count];
extern const cjk_encode_entry big5_encode[big5_encode_count];
extern const cjk_encode_entry euc_kr_encode[euc_kr_encode_count];

// ---------------------------------------------------------------------------------------------
// Direct encode indexes over the Basic Multilingual Plane, the same records as the encode tables
// in two levels: <name>_encode_block[cp >> 8] is a page number, and cell (cp & 0xFF) of that page
// in <name>_encode_cells holds the pointer + 1, or 0 where the table has no record. Page 0 is
// empty. Code points above U+FFFF are found in the encode tables.
extern const uint16_t jis0208_encode_block[256];
extern const uint16_t jis0208_encode_cells[];
extern const uint16_t jis0212_encode_block[256];
extern const uint16_t jis0212_encode_cells[];
extern const uint16_t gb18030_encode_block[256];
extern const uint16_t gb18030_encode_cells[];
extern const uint16_t big5_encode_block[256];
extern const uint16_t big5_encode_cells[];
extern const uint16_t euc_kr_encode_block[256];
extern const uint16_t euc_kr_encode_cells[];
