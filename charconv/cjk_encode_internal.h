// Shared pieces of the East Asian encoders: the table bisection, the input walk, the entry points.
#pragma once

#include <cstddef>
#include <cstdint>

#include "charconv.h"
#include "ascii_run.h"
#include "encode_internal.h"
#include "utf8_inline.h"

// The pointer of `codepoint` in an encode table (records sorted by strictly ascending code point,
// each with the lowest pointer of its character in the decode index), or -1 when the table has
// no record for it. At most 15 probes for the largest table.
template <typename Record, std::size_t N>
int32_t cjk_table_pointer(const Record (&table)[N], uint32_t codepoint) {
    std::size_t lo = 0;
    std::size_t hi = N;
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const uint32_t c = table[mid].codepoint;
        if (c == codepoint) return static_cast<int32_t>(table[mid].pointer);
        if (c < codepoint) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return -1;
}

// The same answer from a direct index (block and cells, see cjk_tables.h) in two reads for the
// Basic Multilingual Plane; the table is bisected only above it.
template <typename Record, std::size_t N>
int32_t cjk_direct_pointer(const uint16_t* block, const uint16_t* cells, const Record (&table)[N],
                           uint32_t codepoint) {
    if (codepoint <= 0xFFFF) return static_cast<int32_t>(cells[block[codepoint >> 8] * 256u + (codepoint & 0xFF)]) - 1;
    return cjk_table_pointer(table, codepoint);
}

// The input walk of the stateless East Asian encoders. `code(codepoint, bytes)` (a lambda, so that
// it is inlined into the walk) writes the code of one character into bytes[0..3] and returns its
// length (1 to 4), or 0 when the character has none; such a character goes to the strategy. Invalid input sequences are skipped without the
// flag. The whole code must fit before any of it is written. Returns the bytes written or -1.
template <typename Code>
int32_t cjk_encode_walk(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                        int32_t strategy, int32_t* errors, Code code) {
    *errors = 0;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        if (in[i] < 0x80) {
            // Every stateless East Asian set writes ASCII as itself: runs are copied whole.
            const int32_t k = copy_ascii_run(in + i, in_len - i, out + pos, out_size - pos);
            i += k;
            pos += k;
            if (i < in_len && in[i] < 0x80) return -1;  // the run did not fit
            continue;
        }
        int32_t n = 0;
        const uint32_t cp = utf8_decode_fast(in + i, in_len - i, &n);
        if (cp != 0xFFFFFFFF) {
            // With room for any code it is written in place; near the end of the output it goes
            // through a scratch array and must fit whole. One call site, so that it is inlined.
            uint8_t scratch[4];
            const bool roomy = out_size - pos >= 4;
            const int32_t len = code(cp, roomy ? out + pos : scratch);
            if (roomy) {
                pos += len;
            } else {
                if (len > out_size - pos) return -1;
                for (int32_t k = 0; k < len; ++k) out[pos++] = scratch[k];
            }
            if (len == 0) {
                pos = encode_unencodable(strategy, cp, in + i, n, out, out_size, pos, errors);
                if (pos < 0) return -1;
            }
        }
        i += n;
    }
    return pos;
}

// The encoders of kinds 10 to 16. Arguments and result as for charconv_encode (in_len and
// out_size not negative); each clears *errors and sets it when a character goes to the strategy.
int32_t encode_shift_jis(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                         int32_t strategy, int32_t* errors);
int32_t encode_euc_jp(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                      int32_t strategy, int32_t* errors);
int32_t encode_iso2022jp(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                         int32_t strategy, int32_t* errors);
int32_t encode_gbk(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                   int32_t strategy, int32_t* errors);
int32_t encode_gb18030(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                       int32_t strategy, int32_t* errors);
int32_t encode_big5(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                    int32_t strategy, int32_t* errors);
int32_t encode_euc_kr(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                      int32_t strategy, int32_t* errors);

// The two-byte codes of the pointers below Count (first byte in the low half), worked out at
// compile time by a function of the pointer, so that encoding one costs a read instead of a
// division.
template <int32_t Count>
struct pointer_codes {
    uint16_t code[Count];
    template <typename F>
    constexpr explicit pointer_codes(F code_of) : code() {
        for (int32_t p = 0; p < Count; ++p) code[p] = code_of(p);
    }
};

// Writes the two bytes of pointer p (not negative): from the table, or by code_of beyond it.
template <int32_t Count, typename F>
inline int32_t put_pointer_code(const pointer_codes<Count>& table, F code_of, int32_t p, uint8_t* bytes) {
    const uint16_t code = p < Count ? table.code[p] : code_of(p);
    bytes[0] = static_cast<uint8_t>(code);
    bytes[1] = static_cast<uint8_t>(code >> 8);
    return 2;
}

// The two-byte code of a GBK / GB18030 pointer, shared by kinds 13 and 14: leads 0x81 to 0xFE,
// trails 0x40 to 0xFE without 0x7F.
constexpr uint16_t gbk_pair(int32_t p) {
    const int32_t trail = p % 190;
    return static_cast<uint16_t>((p / 190 + 0x81) | (trail + 0x40 + (trail >= 0x3F)) << 8);
}
inline constexpr pointer_codes<126 * 190> gbk_codes(gbk_pair);

inline int32_t gbk_two_byte(int32_t p, uint8_t* bytes) { return put_pointer_code(gbk_codes, gbk_pair, p, bytes); }
