// Reverse maps of the single-byte sets: code point to byte, sorted for bisection by the encoder.
#include <algorithm>
#include <cstdint>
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
    // Code point and byte packed in one key: sorted, equal code points end with their highest
    // byte. Sorting plain integers on the stack costs a fraction of qsort's calls and buffer.
    uint64_t keys[256];
    int32_t n = 0;
    for (int b = 0; b < 256; b++)
        if (is_defined(table[b])) keys[n++] = uint64_t{table[b]} << 8 | uint64_t(b);
    std::sort(keys, keys + n);
    int32_t k = 0;
    for (int32_t i = 0; i < n; i++)
        if (i + 1 == n || keys[i + 1] >> 8 != keys[i] >> 8) keys[k++] = keys[i];
    auto* map = static_cast<sb_reverse_entry*>(std::malloc(sizeof(sb_reverse_entry) * (k > 0 ? k : 1)));
    if (map == nullptr) return;  // the encoder falls back to scanning the table
    for (int32_t i = 0; i < k; i++)
        map[i] = sb_reverse_entry{uint32_t(keys[i] >> 8), static_cast<uint8_t>(keys[i] & 0xFF)};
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
