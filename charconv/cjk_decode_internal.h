// Shared pieces of the East Asian decoders: the ASCII fast path and the entry points.
#pragma once

#include <cstdint>

#include "ascii_run.h"
#include "decode_internal.h"
#include "tables/cjk_tables.h"

// Copies the run of bytes below 0x80 that starts at in[i] (in[i] < 0x80) in one piece and
// returns the position after it, or -1 when the run does not fit.
inline int32_t cjk_copy_ascii_run(const uint8_t* in, int32_t i, int32_t len, decode_sink& sink) {
    const int32_t k = copy_ascii_run(in + i, len - i, sink.out + sink.pos, sink.size - sink.pos);
    sink.pos += k;
    if (i + k < len && in[i + k] < 0x80) return -1;  // the run did not fit
    return i + k;
}

// A value per byte, read in one load instead of a chain of range tests: the offset that a lead
// or trail byte contributes to a cell number, or -1 for a byte that cannot stand there.
struct byte_offsets {
    int16_t v[256];
    constexpr int16_t operator[](uint8_t b) const { return v[b]; }
};

template <typename F>
constexpr byte_offsets make_byte_offsets(F f) {
    byte_offsets t{};
    for (int b = 0; b < 256; ++b) t.v[b] = static_cast<int16_t>(f(b));
    return t;
}

// The column of a GBK / GB18030 two-byte trail byte: trails 0x40-0x7E and 0x80-0xFE give 0 to
// 189, any other byte -1.
inline constexpr byte_offsets gbk_trail_offset = make_byte_offsets([](int b) {
    return b >= 0x40 && b <= 0x7E ? b - 0x40 : b >= 0x80 && b <= 0xFE ? b - 0x41 : -1;
});

// The decoders of kinds 10 to 16, bodies of charconv_decode: each takes a non-empty input and a
// sink at position 0, reports through *errors (already 0) and returns the bytes written or -1.
// An undecodable unit is always the one byte at which decoding failed; the bytes after it are
// decoded afresh.
int32_t shift_jis_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                              int32_t* errors);
int32_t euc_jp_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                           int32_t* errors);
int32_t iso2022jp_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                              int32_t* errors);
int32_t gbk_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                        int32_t* errors);
int32_t gb18030_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                            int32_t* errors);
int32_t big5_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                         int32_t* errors);
int32_t euc_kr_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                           int32_t* errors);

// The code point of a GB18030 four-byte linear value (0 to 1587599), or 0 when the value has
// none: the run of gb18030_ranges that holds it, BMP runs ending at 39419 and the supplementary
// planes at 189000 to 1237575.
uint32_t gb18030_four_byte_codepoint(uint32_t value);
