// The single-byte encoder: one byte per character, from the set's reverse tables (a direct table
// for U+0000 to U+07FF, taken 64 input bytes at a time where they hold only ASCII and two-byte
// sequences), with ASCII runs copied whole where the set encodes ASCII as itself.
#include <cstddef>
#include <type_traits>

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

#if defined(__SSE2__)
// Bit i set where byte i of v is a UTF-8 continuation byte (0x80 to 0xBF).
inline uint32_t continuation_bits(__m128i v) {
    const __m128i top2 = _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xC0)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(top2, _mm_set1_epi8(static_cast<char>(0x80)))));
}

// Bit i set where byte i of v leads a two-byte sequence (0xC2 to 0xDF: b - 0xC2 at most 0x1D).
inline uint32_t lead2_bits(__m128i v) {
    const __m128i rebased = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(0xC2)));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(rebased, _mm_set1_epi8(0x1D)), rebased)));
}

constexpr int32_t block = 64;

// Sixteen bytes of each of four vectors, as one mask of 64 bits.
template <typename F>
inline uint64_t block_bits(const uint8_t* p, F bits_of) {
    uint64_t m = 0;
    for (int k = 0; k < 4; ++k)
        m |= static_cast<uint64_t>(bits_of(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)))) << (16 * k);
    return m;
}

// Copies the n bytes at from to to (0 < n < 64) in pieces of sixteen: up to fifteen bytes past
// both ends are read and written.
inline void copy_stretch(const uint8_t* from, uint8_t* to, ptrdiff_t n) {
    for (ptrdiff_t k = 0; k < n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k)));
}

// Encodes the 64 bytes at `in` into out, for a set that keeps ASCII as itself, when they hold
// only ASCII and well-formed two-byte sequences (the last may end on the 65th byte) and every
// character has a byte in the set: one read of the direct table per sequence, and the ASCII
// before each sequence moved sixteen bytes at a time. The block reads up to 80 bytes and writes
// up to 80. Returns the input bytes taken (64 or 65) and sets *written; or returns 0, having
// written nothing the caller keeps; or -1, with nothing written, when the block is all ASCII
// (the caller copies runs).
int32_t encode_two_byte_block(const uint16_t* low, const uint8_t* in, uint8_t* out, int32_t* written) {
    const uint64_t high = block_bits(in, [](__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); });
    if (high == 0) return -1;
    const uint64_t cont = block_bits(in, continuation_bits);
    const uint64_t lead = block_bits(in, lead2_bits);
    const uint64_t cont_next = block_bits(in + 1, continuation_bits);
    // Every byte above 0x7F a lead or a continuation, each lead followed by a continuation and
    // each continuation preceded by a lead (the first byte starts a character).
    if (high != (lead | cont) || lead != cont_next || (cont & 1) != 0) return 0;
    uint32_t miss = 0;
    uint8_t* to = out;
    // Each stretch of ASCII before a sequence is stored whole, sixteen bytes (more for a long
    // stretch), of which the sequence's byte and what follows overwrite all but the stretch.
    const uint8_t* from = in;
    uint64_t leads = lead;
    const auto encode_leads = [&](auto long_stretches) {
        while (leads != 0) {
            const uint8_t* seq = in + static_cast<uint32_t>(__builtin_ctzll(leads));
            leads &= leads - 1;
            if (long_stretches) {
                copy_stretch(from, to, seq - from);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            }
            to += seq - from;
            const uint16_t e = low[((seq[0] << 6) + seq[1] - 0x80u) & 0x7FF];
            miss |= e;
            *to++ = static_cast<uint8_t>(e);
            from = seq + 2;
        }
    };
    // Bit i of `run` set where bytes i to i + 16 are all ASCII: a stretch longer than sixteen.
    uint64_t run = ~high;
    run &= run >> 1;
    run &= run >> 2;
    run &= run >> 4;
    run &= run >> 8;
    run &= run >> 1;
    if (run != 0) {
        encode_leads(std::true_type());
    } else {
        encode_leads(std::false_type());
    }
    // The ASCII after the last sequence; none when it ended on the block's last byte or
    // beyond.
    if (from < in + block) {
        copy_stretch(from, to, in + block - from);
        to += in + block - from;
    }
    if ((miss & 0x100) != 0) return 0;
    *written = static_cast<int32_t>(to - out);
    return block + static_cast<int32_t>(lead >> 63);
}
#endif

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
    int32_t bytewise_until = 0;  // a block that could not be taken whole goes character by character
    while (i < in_len) {
#if defined(__SSE2__)
        // Sets where ASCII sits elsewhere (EBCDIC...) keep the character loop.
        if (ascii && i >= bytewise_until && in_len - i >= block + 16 && out_size - pos >= block + 16) {
            int32_t written = 0;
            const int32_t taken = encode_two_byte_block(t->low, in + i, out + pos, &written);
            if (taken > 0) {
                i += taken;
                pos += written;
                continue;
            }
            if (taken == 0) bytewise_until = i + block;
        }
#endif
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
