// Reference copy (simple loops, kept for differential tests): The single-byte encoder: one byte per character, looked up in the set's reverse map.
#include "charconv.h"
#include "encode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

namespace {

constexpr uint32_t invalid_sequence = 0xFFFFFFFF;

// Bisection over a map sorted by code point. Returns the byte, or -1.
int32_t reverse_map_lookup(const sb_reverse_entry* map, int32_t count, uint32_t codepoint) {
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t c = map[mid].codepoint;
        if (c == codepoint) return map[mid].byte;
        if (c < codepoint) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return -1;
}

// For a set whose map was not built: the lowest byte whose table entry is the code point. The
// map keeps the highest, so the two differ only for code points held by several bytes.
int32_t table_scan(const uint32_t* table, uint32_t codepoint) {
    // U+FFFD and U+FFFF mark undefined bytes in the tables; they are never characters of a set.
    if ((codepoint & ~2u) == 0xFFFD) return -1;
    for (int32_t b = 0; b < 256; ++b) {
        if (table[b] == codepoint) return b;
    }
    return -1;
}

int32_t find_byte(const charconv_encoding* encoding, uint32_t codepoint) {
    // No ASCII shortcut: in EBCDIC, GSM or ATASCII the ASCII characters sit elsewhere or are
    // missing.
    if (encoding->reverse_map != nullptr)
        return reverse_map_lookup(encoding->reverse_map, encoding->reverse_count, codepoint);
    if (encoding->to_unicode != nullptr) return table_scan(encoding->to_unicode, codepoint);
    return -1;
}

}  // namespace

int32_t single_byte_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                           uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        int32_t n = 0;
        const uint32_t cp = charconv_utf8_decode(in + i, in_len - i, &n);
        if (n < 1) n = 1;
        // An invalid sequence goes to the strategy as 0xFFFFFFFF, with its raw bytes.
        const int32_t b = cp == invalid_sequence ? -1 : find_byte(encoding, cp);
        if (b >= 0) {
            if (pos >= out_size) return -1;
            out[pos++] = static_cast<uint8_t>(b);
        } else {
            pos = encode_unencodable(strategy, cp, in + i, n, out, out_size, pos, errors);
            if (pos < 0) return -1;
        }
        i += n;
    }
    return pos;
}

}  // namespace charconv_ref
