// Reverse maps of the single-byte sets: code point to byte, sorted for bisection by the encoder.
#include <cstdlib>

#include "charconv.h"
#include "sb_internal.h"

namespace {

// U+FFFD marks an undefined byte; U+FFFF is treated alike (clearing bit 1 folds it onto U+FFFD).
bool is_defined(uint32_t codepoint) { return (codepoint & ~UINT32_C(2)) != 0xFFFD; }

void build_reverse_map(charconv_encoding* encoding) {
    if (encoding->kind != CHARCONV_SINGLE_BYTE || encoding->to_unicode == nullptr ||
        encoding->reverse_map != nullptr)
        return;
    const uint32_t* table = encoding->to_unicode;
    int32_t defined = 0;
    for (int b = 0; b < 256; b++)
        if (is_defined(table[b])) defined++;
    auto* map = static_cast<sb_reverse_entry*>(std::malloc(sizeof(sb_reverse_entry) * defined));
    if (map == nullptr) return;  // the encoder falls back to scanning the table
    int32_t n = 0;
    for (int b = 0; b < 256; b++)
        if (is_defined(table[b])) map[n++] = sb_reverse_entry{table[b], static_cast<uint8_t>(b)};
    std::qsort(map, static_cast<size_t>(n), sizeof(sb_reverse_entry), sb_reverse_cmp);
    // Collapse equal code points, keeping the highest byte whatever order qsort left them in.
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++) {
        if (k == 0 || map[i].codepoint != map[k - 1].codepoint)
            map[k++] = map[i];
        else if (map[i].byte > map[k - 1].byte)
            map[k - 1].byte = map[i].byte;
    }
    encoding->reverse_map = map;
    encoding->reverse_count = k;
    build_sb_tables(encoding);
}

}  // namespace

int sb_reverse_cmp(const void* a, const void* b) {
    uint32_t x = static_cast<const sb_reverse_entry*>(a)->codepoint;
    uint32_t y = static_cast<const sb_reverse_entry*>(b)->codepoint;
    return x < y ? -1 : (x > y ? 1 : 0);
}

void charconv_init_reverse_maps(charconv_encoding* entries, int32_t n) {
    for (int32_t i = 0; i < n; i++) build_reverse_map(&entries[i]);
}
