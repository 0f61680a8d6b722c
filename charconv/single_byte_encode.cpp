// The single-byte encoder: one byte per character, from the set's two-level reverse table, with
// ASCII runs copied whole where the set encodes ASCII as itself.
#include "ascii_run.h"
#include "charconv.h"
#include "encode_internal.h"
#include "sb_internal.h"
#include "utf8_inline.h"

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

// Without lookup tables: the map's bisection or the table scan for every character.
int32_t encode_by_map(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                      uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        int32_t n = 0;
        const uint32_t cp = utf8_decode_inline(in + i, in_len - i, &n);
        // An invalid sequence goes to the strategy as 0xFFFFFFFF, with its raw bytes.
        const int32_t b = cp == invalid_sequence ? -1 : charconv_sb_encode_byte(encoding, cp);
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

}  // namespace

int32_t charconv_sb_encode_byte(const charconv_encoding* encoding, uint32_t codepoint) {
    if (encoding->kind != CHARCONV_SINGLE_BYTE) return -1;
    // No ASCII shortcut: in EBCDIC, GSM or ATASCII the ASCII characters sit elsewhere or are
    // missing.
    if (const charconv_sb_tables* t = sb_tables_for_encode(encoding))
        return charconv_sb_lookup(t, codepoint);
    if (encoding->reverse_map != nullptr)
        return reverse_map_lookup(encoding->reverse_map, encoding->reverse_count, codepoint);
    if (encoding->to_unicode != nullptr) return table_scan(encoding->to_unicode, codepoint);
    return -1;
}

int32_t single_byte_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                           uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors) {
    const charconv_sb_tables* t = sb_tables_for_encode(encoding);
    if (t == nullptr) return encode_by_map(encoding, in, in_len, out, out_size, strategy, errors);
    const bool ascii = t->ascii_encode != 0;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        if (ascii && in[i] < 0x80) {
            // A run of eight or more ASCII bytes is copied a vector or a word at a time, a
            // shorter one (a space between words of another script) byte by byte.
            if (in_len - i >= 8 && out_size - pos >= 8) {
                uint64_t w;
                std::memcpy(&w, in + i, 8);
                if ((w & UINT64_C(0x8080808080808080)) == 0) {
                    const int32_t k = copy_ascii_run(in + i, in_len - i, out + pos, out_size - pos);
                    i += k;
                    pos += k;
                    continue;
                }
            }
            do {
                if (pos >= out_size) return -1;
                out[pos++] = in[i++];
            } while (i < in_len && in[i] < 0x80);
            if (i == in_len) break;
        }
        int32_t n = 1;
        const uint32_t b0 = in[i];
        uint32_t cp;
        if (b0 < 0x80) {
            cp = b0;
        } else if (b0 >= 0xC2 && b0 < 0xE0 && in_len - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
            cp = ((b0 & 0x1F) << 6) | (in[i + 1] & 0x3Fu);  // the letters of most sets
            n = 2;
        } else {
            cp = utf8_decode_fast(in + i, in_len - i, &n);
        }
        const int32_t b = cp == invalid_sequence ? -1 : charconv_sb_lookup(t, cp);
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
