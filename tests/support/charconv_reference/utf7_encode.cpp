// Reference copy (simple loops, kept for differential tests): The UTF-7 encoder (RFC 2152), with fixed choices for what is written directly and how runs end.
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
#include "charconv.h"
#include "encode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

namespace {

constexpr uint32_t invalid_sequence = 0xFFFFFFFF;

bool is_direct(uint32_t cp) { return cp >= 0x20 && cp <= 0x7E && cp != '+'; }

// A byte after a run that a decoder would read as base64, or as the run's terminator.
bool needs_terminator(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '/' || c == '+' || c == '-';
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
        int32_t n = 0;
        const uint32_t cp = charconv_utf8_decode(in + i, in_len - i, &n);
        if (n < 1) n = 1;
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

}  // namespace charconv_ref
