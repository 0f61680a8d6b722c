// The decoders' shared frame: bounded output, undecodable-unit handling, and the per-kind bodies.
#pragma once

#include <cstdint>
#include <cstring>

#include "charconv.h"
#include "error_log.h"
#include "utf8_inline.h"

// Where a decoder writes: the caller's buffer, its capacity and the position reached.
// Every append is all or nothing; a piece that does not fit makes the whole call fail.
struct decode_sink {
    uint8_t* out;
    int32_t size;  // never negative
    int32_t pos;
};

// Appends n bytes (n <= 32) if they fit; false means the decode must return -1.
inline bool sink_put(decode_sink& sink, const uint8_t* piece, int32_t n) {
    if (n > sink.size - sink.pos) return false;
    if (n > 0) std::memcpy(sink.out + sink.pos, piece, static_cast<size_t>(n));
    sink.pos += n;
    return true;
}

// Appends the UTF-8 form of a code point.
inline bool sink_put_codepoint(decode_sink& sink, uint32_t codepoint) {
    if (codepoint > 0x10FFFF) return true;  // no UTF-8 form: nothing is written
    const int32_t n = codepoint < 0x80 ? 1 : codepoint < 0x800 ? 2 : codepoint < 0x10000 ? 3 : 4;
    if (n > sink.size - sink.pos) return false;
    if (sink.size - sink.pos >= 4) {
        utf8_encode_inline(codepoint, sink.out + sink.pos);
    } else {
        uint8_t piece[4];
        utf8_encode_inline(codepoint, piece);
        std::memcpy(sink.out + sink.pos, piece, static_cast<size_t>(n));
    }
    sink.pos += n;
    return true;
}

// Writes the UTF-8 form of a code point (at most U+10FFFF) at p, which has room for 4 bytes, in
// one store; returns its length. The bytes after the form are overwritten or lie past the result.
inline int32_t put_codepoint_roomy(uint8_t* p, uint32_t cp) {
    uint32_t v;
    int32_t n;
    if (cp < 0x80) {
        v = cp, n = 1;
    } else if (cp < 0x800) {
        v = (0xC0 | (cp >> 6)) | ((0x80 | (cp & 0x3F)) << 8), n = 2;
    } else if (cp < 0x10000) {
        v = (0xE0 | (cp >> 12)) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | ((0x80 | (cp & 0x3F)) << 16), n = 3;
    } else {
        v = (0xF0 | (cp >> 18)) | ((0x80 | ((cp >> 12) & 0x3F)) << 8) | ((0x80 | ((cp >> 6) & 0x3F)) << 16) |
            ((0x80 | (cp & 0x3F)) << 24), n = 4;
    }
    if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        std::memcpy(p, &v, 4);
    } else {
        for (int32_t k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
    }
    return n;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF): one store when 4 bytes of room are
// left, else through the sink.
inline bool sink_put_codepoint_fast(decode_sink& sink, uint32_t codepoint) {
    if (sink.size - sink.pos >= 4) {
        sink.pos += put_codepoint_roomy(sink.out + sink.pos, codepoint);
        return true;
    }
    return sink_put_codepoint(sink, codepoint);
}

// One undecodable unit of a byte-oriented decoder: sets the flag, asks the strategy for the
// replacement of the unit's first byte and appends it. False means the decode must return -1
// ("strict", an unknown strategy, or a replacement that does not fit).
inline bool sink_put_undecodable_byte(decode_sink& sink, int32_t strategy, uint8_t byte,
                                      int32_t* errors) {
    *errors = 1;
    if (strategy == CHARCONV_STRATEGY_LOG) {
        charconv_log_site(sink.pos, nullptr, 1, byte, CHARCONV_SITE_BYTE);
        return true;
    }
    uint8_t piece[32];
    int32_t n = apply_decode_strategy(strategy, byte, piece);
    return n >= 0 && sink_put(sink, piece, n);
}

// Per-kind bodies. Each takes a non-empty input and a sink at position 0, reports through
// *errors (already 0) and returns the bytes written or -1.
int32_t single_byte_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t len,
                           decode_sink& sink, int32_t strategy, int32_t* errors);
int32_t utf8_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                         int32_t* errors);
int32_t cesu8_decode(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                     int32_t* errors);
int32_t utf7_decode(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                    int32_t* errors);

// UTF-16 and UTF-32 in a fixed byte order (big_endian 1 or 0). They clear *errors themselves and
// take the same arguments and give the same results as charconv_decode.
int32_t utf16_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian);
int32_t utf32_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian);
