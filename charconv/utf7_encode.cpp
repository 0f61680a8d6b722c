// The UTF-7 encoder (RFC 2152), with fixed choices for what is written directly and how runs end.
//
// Choices, where RFC 2152 leaves room:
// - Direct characters are exactly U+0020 to U+007E except "+" (optional direct characters,
//   "\" and "~" included). Everything else, tab, CR and LF too, goes into a base64 run.
// - "+" outside a run is written "+-"; inside a run it is encoded like any other character.
// - A run ends before the next direct character, or at the end of the input. The pending bits are
//   written as one more character padded with zero bits; "-" follows only when the next character
//   could be read as part of the run ("A"-"Z", "a"-"z", "0"-"9", "/", "+") or is "-" itself.
//   Nothing is written after a run that the end of the input closes.
// - Invalid input sequences are skipped, inside a run without ending it.
#include "ascii_run.h"
#include "charconv.h"
#include "encode_internal.h"
#include "utf8_inline.h"

namespace {

constexpr uint32_t invalid_sequence = 0xFFFFFFFF;

bool is_direct(uint32_t cp) { return cp >= 0x20 && cp <= 0x7E && cp != '+'; }

// A byte after a run that a decoder would read as base64, or as the run's terminator.
bool needs_terminator(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '/' || c == '+' || c == '-';
}

// Copies the run of direct characters at the start of in[0..n) into out, as far as `room` allows;
// returns the bytes copied.
int32_t copy_direct_run(const uint8_t* in, int32_t n, uint8_t* out, int32_t room) {
    const int32_t limit = n < room ? n : room;
    int32_t i = 0;
#if defined(__SSE2__)
    // Signed comparisons: bytes from 0x80 up count as below 0x20.
    const __m128i low = _mm_set1_epi8(0x20);
    const __m128i high = _mm_set1_epi8(0x7E);
    const __m128i plus = _mm_set1_epi8('+');
    for (; limit - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmplt_epi8(v, low), _mm_cmpgt_epi8(v, high)),
                                           _mm_cmpeq_epi8(v, plus));
        if (_mm_movemask_epi8(other) != 0) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
    }
#endif
    for (; i < limit && is_direct(in[i]); ++i) out[i] = in[i];
    return i;
}

// Output with the capacity check of every byte and the base64 bit stream of the open run.
struct Utf7Writer {
    uint8_t* out;
    int32_t out_size;
    int32_t pos = 0;
    uint32_t bits = 0;  // pending bits, right-aligned; fewer than 6 between units
    int32_t nbits = 0;

    bool put(uint32_t c) {
        if (pos >= out_size) return false;
        out[pos++] = static_cast<uint8_t>(c);
        return true;
    }

    // Appends one UTF-16 code unit to the stream, most significant bits first.
    bool put_unit(uint32_t unit) {
        bits = (bits << 16) | unit;
        nbits += 16;
        while (nbits >= 6) {
            nbits -= 6;
            if (!put(static_cast<uint8_t>(b64[(bits >> nbits) & 0x3F]))) return false;
        }
        bits &= (1u << nbits) - 1;
        return true;
    }

    // Writes the 0, 2 or 4 pending bits as one character padded with zeros on the right.
    bool flush_bits() {
        if (nbits == 0) return true;
        const uint32_t last = (bits << (6 - nbits)) & 0x3F;
        bits = 0;
        nbits = 0;
        return put(static_cast<uint8_t>(b64[last]));
    }
};

}  // namespace

int32_t utf7_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size) {
    Utf7Writer w{out, out_size};
    bool in_run = false;
    int32_t i = 0;
    while (i < in_len) {
        if (is_direct(in[i])) {
            if (in_run) {
                in_run = false;
                if (!w.flush_bits()) return -1;
                if (needs_terminator(in[i]) && !w.put('-')) return -1;
            }
            // A run of direct characters is copied in one piece.
            const int32_t k = copy_direct_run(in + i, in_len - i, out + w.pos, out_size - w.pos);
            if (k == 0) return -1;  // no room for the character
            i += k;
            w.pos += k;
            continue;
        }
        int32_t n = 0;
        const uint32_t cp = utf8_decode_fast(in + i, in_len - i, &n);
        i += n;
        if (cp == invalid_sequence) continue;

        if (is_direct(cp)) {
            if (in_run) {
                in_run = false;
                if (!w.flush_bits()) return -1;
                if (needs_terminator(cp) && !w.put('-')) return -1;
            }
            if (!w.put(cp)) return -1;
        } else if (cp == '+' && !in_run) {
            if (!w.put('+') || !w.put('-')) return -1;
        } else {
            if (!in_run) {
                in_run = true;
                if (!w.put('+')) return -1;
            }
            bool ok;
            if (cp >= 0x10000) {
                const uint32_t v = cp - 0x10000;
                ok = w.put_unit(0xD800 + (v >> 10)) && w.put_unit(0xDC00 + (v & 0x3FF));
            } else {
                ok = w.put_unit(cp);
            }
            if (!ok) return -1;
        }
    }
    if (in_run && !w.flush_bits()) return -1;
    return w.pos;
}
