// The lookup tables of a single-byte set (UTF-8 form of each byte, two-level reverse table),
// built from its table and its collapsed reverse map.
#include <cstdlib>
#include <cstring>

#include "charconv.h"
#include "sb_internal.h"
#include "table_memory.h"
#include "utf8_inline.h"

namespace {

bool is_defined(uint32_t codepoint) { return (codepoint & ~UINT32_C(2)) != 0xFFFD; }

}  // namespace

void build_sb_tables(charconv_encoding* encoding) {
    const uint32_t* table = encoding->to_unicode;
    const sb_reverse_entry* map = encoding->reverse_map;
    if (encoding->sb_tables != nullptr || table == nullptr || map == nullptr) return;
    // The two-level table covers the Basic Multilingual Plane; a set beyond it keeps the map.
    uint8_t page_of[256] = {};
    int32_t pages = 1;  // page 0 stays empty
    for (int32_t k = 0; k < encoding->reverse_count; ++k) {
        const uint32_t cp = map[k].codepoint;
        if (cp > 0xFFFF) return;
        if (page_of[cp >> 8] == 0) page_of[cp >> 8] = static_cast<uint8_t>(pages++);
    }
    for (int b = 0; b < 256; ++b)
        if (is_defined(table[b]) && table[b] > 0xFFFF) return;
    const size_t cells = static_cast<size_t>(pages) * 256;
    constexpr size_t low_cells = 0x800;
    void* block =
        charconv_table_memory(sizeof(charconv_sb_tables) + (cells + low_cells) * sizeof(uint16_t));
    if (block == nullptr) return;  // the codecs walk the table and the map
    auto* t = static_cast<charconv_sb_tables*>(block);
    auto* bytes = reinterpret_cast<uint16_t*>(static_cast<char*>(block) + sizeof(charconv_sb_tables));
    t->to_unicode = table;
    t->reverse_map = map;
    std::memcpy(t->page, page_of, sizeof page_of);
    for (int32_t k = 0; k < encoding->reverse_count; ++k) {
        const uint32_t cp = map[k].codepoint;
        bytes[page_of[cp >> 8] * 256u + (cp & 0xFF)] = static_cast<uint16_t>(0x100 | map[k].byte);
    }
    t->bytes = bytes;
    // The direct table of U+0000..U+07FF: 0x100 (none) everywhere, then the map's entries there
    // (the map holds one byte per code point, as the two-level table does).
    uint16_t* low = bytes + cells;
    for (uint32_t cp = 0; cp < low_cells; ++cp) low[cp] = 0x100;
    for (int32_t k = 0; k < encoding->reverse_count; ++k)
        if (map[k].codepoint < low_cells) low[map[k].codepoint] = map[k].byte;
    t->low = low;
    for (int b = 0; b < 256; ++b) {
        if (!is_defined(table[b])) continue;  // count 0: undefined
        t->utf8[b][3] = static_cast<uint8_t>(utf8_encode_inline(table[b], t->utf8[b]));
    }
    // Decided from the table and the map, not from the descriptor's informational flag: MacArabic
    // maps ASCII bytes to ASCII but encodes a space as 0xA0.
    t->ascii_decode = 1;
    t->ascii_encode = 1;
    for (uint32_t c = 0; c < 0x80; ++c) {
        if (table[c] != c) t->ascii_decode = 0;
        if (charconv_sb_lookup(t, c) != static_cast<int32_t>(c)) t->ascii_encode = 0;
    }
    encoding->sb_tables = t;
}

const charconv_sb_tables* sb_tables_for_decode(const charconv_encoding* encoding) {
    const charconv_sb_tables* t = encoding->sb_tables;
    return t != nullptr && t->to_unicode == encoding->to_unicode ? t : nullptr;
}

const charconv_sb_tables* sb_tables_for_encode(const charconv_encoding* encoding) {
    const charconv_sb_tables* t = encoding->sb_tables;
    return t != nullptr && encoding->reverse_map != nullptr && t->reverse_map == encoding->reverse_map
               ? t
               : nullptr;
}

const charconv_sb_tables* charconv_sb_encode_tables(const charconv_encoding* encoding) {
    return sb_tables_for_encode(encoding);
}
