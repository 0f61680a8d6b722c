// Decoding of the single-byte code pages: ready UTF-8 forms per byte, ASCII runs copied whole.
#include "ascii_run.h"
#include "decode_internal.h"
#include "sb_internal.h"

namespace {

// Without lookup tables: one table read and one UTF-8 encoding per byte.
int32_t decode_by_table(const uint32_t* to_unicode, const uint8_t* in, int32_t len,
                        decode_sink& sink, int32_t strategy, int32_t* errors) {
    for (int32_t i = 0; i < len; ++i) {
        uint32_t v = to_unicode[in[i]];
        // U+FFFD marks a byte the code page leaves undefined; U+FFFF is read the same way.
        if ((v & ~2u) == 0xFFFD) {
            if (!sink_put_undecodable_byte(sink, strategy, in[i], errors)) return -1;
        } else if (!sink_put_codepoint(sink, v)) {
            return -1;
        }
    }
    return sink.pos;
}

#if defined(__SSE2__)
// Whether mask has at most four bits set (without a popcount instruction, which the x86-64
// baseline lacks).
inline bool few_bits(uint32_t mask) {
    for (int n = 0; n < 4; ++n) mask &= mask - 1;
    return mask == 0;
}

// Decodes the sixteen bytes at `in` (32 readable) into out (64 writable) when every one is
// defined in the set, with no branch on a byte's form: each byte's four-byte entry is stored
// whole and the position advanced by its length. For a set that keeps ASCII as itself
// (`ascii_runs`) and a block of a few bytes above 0x7F, the ASCII before each of them is moved
// sixteen bytes at a time instead. Returns the bytes written, or -1 having written nothing the
// caller keeps.
int32_t decode_block(const uint8_t (*forms)[4], const uint8_t* in, uint8_t* out, bool ascii_runs,
                     uint32_t high) {
    uint8_t* to = out;
    uint32_t missing = 0;
    if (ascii_runs && few_bits(high)) {
        const uint8_t* from = in;
        while (high != 0) {
            const uint8_t* b = in + static_cast<uint32_t>(__builtin_ctz(high));
            high &= high - 1;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            to += b - from;
            const uint8_t* form = forms[*b];
            std::memcpy(to, form, 4);
            to += form[3];
            missing |= form[3] - 1u;  // wraps for an undefined byte (length 0)
            from = b + 1;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        to += in + 16 - from;
    } else {
        for (int j = 0; j < 16; ++j) {
            const uint8_t* form = forms[in[j]];
            std::memcpy(to, form, 4);
            to += form[3];
            missing |= form[3] - 1u;
        }
    }
    return (missing >> 31) != 0 ? -1 : static_cast<int32_t>(to - out);
}
#endif

}  // namespace

int32_t single_byte_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t len,
                           decode_sink& sink, int32_t strategy, int32_t* errors) {
    const charconv_sb_tables* t = sb_tables_for_decode(encoding);
    if (t == nullptr) return decode_by_table(encoding->to_unicode, in, len, sink, strategy, errors);
    // Sets whose bytes 0x00 to 0x7F are not ASCII (EBCDIC, GSM, ATASCII...) take every byte
    // through the table.
    const bool ascii = t->ascii_decode != 0;
    uint8_t* const out = sink.out;
    const int32_t size = sink.size;
    int32_t pos = 0;
    int32_t i = 0;
    int32_t bytewise_until = 0;  // a block with an undefined byte goes byte by byte
    while (i < len) {
#if defined(__SSE2__)
        if (i >= bytewise_until && size - pos >= 64 && (len - i >= 16 || (ascii && len - i >= 4))) {
            // A block reads up to 32 bytes: near the end it reads a copy with room after it. In
            // a set that keeps ASCII, a last block of fewer than 16 bytes is padded with NULs,
            // each read as one byte that is then taken back.
            alignas(16) uint8_t padded[32];
            const uint8_t* block = in + i;
            const int32_t left = len - i;
            if (left < 32) {
                std::memset(padded, 0, sizeof padded);
                std::memcpy(padded, in + i, static_cast<size_t>(left < 16 ? left : 16));
                block = padded;
            }
            const uint32_t high = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block))));
            if (high != 0 || !ascii) {
                const int32_t written = decode_block(t->utf8, block, out + pos, ascii, high);
                if (written >= 0) {
                    const int32_t taken = left < 16 ? left : 16;
                    i += taken;
                    pos += written - (16 - taken);
                    continue;
                }
                bytewise_until = i + 16;
            }
        }
#endif
        if (ascii && in[i] < 0x80) {
            // A run of eight or more ASCII bytes is copied a vector or a word at a time, a
            // shorter one (a space between words of another script) byte by byte.
            if (len - i >= 8 && size - pos >= 8) {
                uint64_t w;
                std::memcpy(&w, in + i, 8);
                if ((w & UINT64_C(0x8080808080808080)) == 0) {
                    const int32_t k = copy_ascii_run(in + i, len - i, out + pos, size - pos);
                    i += k;
                    pos += k;
                    continue;
                }
            }
            do {
                if (pos >= size) return -1;
                out[pos++] = in[i++];
            } while (i < len && in[i] < 0x80);
            if (i == len) break;
        }
        const uint8_t b = in[i];
        const uint8_t* form = t->utf8[b];
        const int32_t n = form[3];
        if (n == 0) {
            sink.pos = pos;
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
            pos = sink.pos;
        } else if (size - pos >= 4) {
            std::memcpy(out + pos, form, 4);  // the fourth byte is overwritten or past the end
            pos += n;
        } else {
            if (n > size - pos) return -1;
            std::memcpy(out + pos, form, static_cast<size_t>(n));
            pos += n;
        }
        ++i;
    }
    sink.pos = pos;
    return pos;
}
