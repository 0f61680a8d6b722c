// UTF-32 decoding in a fixed byte order; the byte order mark is read by the frame. Valid values
// are written inline, two per round, each in one store.
#include <cstring>

#include "decode_internal.h"
#include "utf8_inline.h"

namespace {

template <bool BigEndian>
inline uint32_t value_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    const bool swap = BigEndian == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__);
    return swap ? __builtin_bswap32(v) : v;
}

// Writes the four bytes of v at o, lowest first.
inline void store_le(uint8_t* o, uint32_t v) {
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) v = __builtin_bswap32(v);
    std::memcpy(o, &v, 4);
}

// The value at *p (eight bytes readable, four writable at *o) in UTF-8, in one store; two ASCII
// values at once. False, with nothing taken, for a surrogate or a value above U+10FFFF.
template <bool BigEndian>
inline bool decode_one(const uint8_t*& p, uint8_t*& o) {
    const uint32_t v = value_at<BigEndian>(p);
    if (v < 0x80) {
        const uint32_t v2 = value_at<BigEndian>(p + 4);
        if (v2 < 0x80) {
            o[0] = static_cast<uint8_t>(v);
            o[1] = static_cast<uint8_t>(v2);
            p += 8;
            o += 2;
            return true;
        }
        *o = static_cast<uint8_t>(v);
        p += 4;
        o += 1;
        return true;
    }
    if (v < 0x800) {
        store_le(o, (0xC0 | (v >> 6)) | ((0x80 | (v & 0x3F)) << 8));
        p += 4;
        o += 2;
        return true;
    }
    if (v < 0x10000) {
        if (v - 0xD800 < 0x800) return false;
        store_le(o, (0xE0 | (v >> 12)) | ((0x80 | ((v >> 6) & 0x3F)) << 8) | ((0x80 | (v & 0x3F)) << 16));
        p += 4;
        o += 3;
        return true;
    }
    if (v >= 0x110000) return false;
    store_le(o, (0xF0 | (v >> 18)) | ((0x80 | ((v >> 12) & 0x3F)) << 8) | ((0x80 | ((v >> 6) & 0x3F)) << 16) |
                    ((0x80 | (v & 0x3F)) << 24));
    p += 4;
    o += 4;
    return true;
}

// The values decode_one takes, from in[*i], two per round while at least sixteen input bytes and
// eight output bytes are left; stops at an invalid value for the general loop.
template <bool BigEndian>
inline void decode_common(const uint8_t* in, int32_t len, uint8_t* out, int32_t size, int32_t* i_io,
                          int32_t* pos_io) {
    if (len - *i_io < 16 || size - *pos_io < 8) return;
    const uint8_t* p = in + *i_io;
    uint8_t* o = out + *pos_io;
    const uint8_t* const p_end = in + len - 16;
    uint8_t* const o_end = out + size - 8;
    while (p <= p_end && o <= o_end) {
        if (!decode_one<BigEndian>(p, o) || !decode_one<BigEndian>(p, o)) break;
    }
    *i_io = static_cast<int32_t>(p - in);
    *pos_io = static_cast<int32_t>(o - out);
}

}  // namespace

int32_t utf32_decode_impl(const uint8_t* in, int32_t len, uint8_t* out, int32_t out_size,
                          int32_t strategy, int32_t* errors, int32_t big_endian) {
    *errors = 0;
    if (len < 4) {
        if (len > 0) *errors = 1;
        return 0;
    }
    decode_sink sink{out, out_size > 0 ? out_size : 0, 0};
    int32_t i = 0;
    for (; len - i >= 4; i += 4) {
        if (big_endian) {
            decode_common<true>(in, len, sink.out, sink.size, &i, &sink.pos);
        } else {
            decode_common<false>(in, len, sink.out, sink.size, &i, &sink.pos);
        }
        if (len - i < 4) break;
        const uint8_t* p = in + i;
        uint32_t v = big_endian
                         ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                         : (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
        if (v < 0x80) {
            if (sink.pos >= sink.size) return -1;
            sink.out[sink.pos++] = static_cast<uint8_t>(v);
            continue;
        }
        if (v < 0x110000 && (v < 0xD800 || v > 0xDFFF)) {
            const int32_t n = v < 0x800 ? 2 : v < 0x10000 ? 3 : 4;
            if (n > sink.size - sink.pos) return -1;
            utf8_encode_inline(v, sink.out + sink.pos);
            sink.pos += n;
            continue;
        }
        *errors = 1;
        if (strategy == CHARCONV_STRATEGY_LOG) {
            charconv_log_site(sink.pos, nullptr, 4, v, CHARCONV_SITE_UTF32);
            continue;
        }
        uint8_t piece[32];
        int32_t n = apply_decode_strategy_utf32(strategy, v, piece);
        if (n < 0 || !sink_put(sink, piece, n)) return -1;
    }
    // One to three bytes after the last group are irregular but call no strategy: even "strict"
    // accepts them.
    if (i < len) *errors = 1;
    return sink.pos;
}
