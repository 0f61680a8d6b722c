// Pass signatures: each single-byte set's reading of an input's distinct bytes, or its writing of
// the input's distinct characters, folded into 64 bits.
#include "pass_signature.h"

#include <algorithm>

#include "registry.h"

namespace {

uint64_t mix(uint64_t h, uint64_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

uint64_t finish(uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    return h != 0 ? h : 1;
}

// A table value as the decoder reads it: U+FFFD and U+FFFF both mark an undefined byte.
uint32_t read_as(uint32_t v) { return (v & ~2u) == 0xFFFD ? 0xFFFD : v; }

}  // namespace

// Per registry entry, which bytes 0x00..0x7F the set reads as themselves (bit b of `decode`), and
// which characters U+0000..U+007F it writes as themselves (`encode`); single_byte is 0 for entries
// that are not single-byte sets.
struct AsciiIdentity {
    uint64_t decode[256][2];
    uint64_t encode[256][2];
    int32_t single_byte[256];
};

namespace {

const AsciiIdentity& ascii_identity() {
    static const AsciiIdentity identity = [] {
        AsciiIdentity a{};
        int32_t e = 0;
        for (const EncodingEntry* entry = encodings; entry->descriptor.name != nullptr && e < 256; ++entry, ++e) {
            const charconv_encoding& d = entry->descriptor;
            a.single_byte[e] = d.kind == CHARCONV_SINGLE_BYTE && d.to_unicode != nullptr;
            if (!a.single_byte[e]) continue;
            const charconv_sb_tables* t = charconv_sb_encode_tables(&d);
            for (uint32_t c = 0; c < 0x80; ++c) {
                if (d.to_unicode[c] == c) a.decode[e][c >> 6] |= uint64_t{1} << (c & 63);
                const int32_t b = t != nullptr ? charconv_sb_lookup(t, c) : charconv_sb_encode_byte(&d, c);
                if (b == int32_t(c)) a.encode[e][c >> 6] |= uint64_t{1} << (c & 63);
            }
        }
        return a;
    }();
    return identity;
}

// The low half of a signature: a mark when the set keeps every byte or character below 0x80 that
// the input holds as itself, else each one's value under `value_of`.
template <typename F>
uint64_t low_half(uint64_t h, const uint64_t* present, const uint64_t* identity, F value_of) {
    if ((present[0] & ~identity[0]) == 0 && (present[1] & ~identity[1]) == 0) return mix(h, 1);
    h = mix(h, 2);
    for (int32_t w = 0; w < 2; ++w)
        for (uint64_t bits = present[w]; bits != 0; bits &= bits - 1)
            h = mix(h, value_of(uint32_t(w * 64 + __builtin_ctzll(bits))));
    return h;
}

}  // namespace

void InputAlphabet::start(const uint8_t* in, int32_t len) {
    if (identity_ == nullptr) identity_ = &ascii_identity();
    in_ = in;
    len_ = len > 0 ? len : 0;
    bytes_ready_ = 0;
    characters_ready_ = 0;
}

void InputAlphabet::gather_bytes() {
    uint8_t present[256] = {};
    for (int32_t i = 0; i < len_; ++i) present[in_[i]] = 1;
    low_[0] = low_[1] = 0;
    for (int32_t b = 0; b < 128; ++b)
        if (present[b]) low_[b >> 6] |= uint64_t{1} << (b & 63);
    high_count_ = 0;
    for (int32_t b = 128; b < 256; ++b)
        if (present[b]) high_[high_count_++] = uint8_t(b);
    bytes_ready_ = 1;
}

void InputAlphabet::gather_characters() {
    characters_ready_ = 1;
    character_count_ = -1;
    // Every character above U+007F, then sorted and made distinct; an input with more of them
    // than the buffer holds, or bytes that are not UTF-8, has no signature.
    constexpr int32_t ROOM = 4 * MAX_CHARACTERS;
    uint32_t all[ROOM];
    int32_t count = 0;
    for (int32_t i = 0; i < len_;) {
        const uint32_t b0 = in_[i];
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        int32_t n = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > len_ || count == ROOM) return;
        uint32_t cp = b0 & (0x7F >> n);
        for (int32_t k = 1; k < n; ++k) {
            if ((in_[i + k] & 0xC0) != 0x80) return;
            cp = cp << 6 | (in_[i + k] & 0x3F);
        }
        all[count++] = cp;
        i += n;
    }
    std::sort(all, all + count);
    const int32_t distinct = int32_t(std::unique(all, all + count) - all);
    if (distinct > MAX_CHARACTERS) return;
    std::copy(all, all + distinct, characters_);
    character_count_ = distinct;
}

uint64_t InputAlphabet::decode_signature(int32_t e) {
    const AsciiIdentity& a = *identity_;
    if (e < 0 || e >= 256 || !a.single_byte[e]) return 0;
    if (!bytes_ready_) gather_bytes();
    const uint32_t* table = encodings[e].descriptor.to_unicode;
    uint64_t h = low_half(0x6465636F6465ULL, low_, a.decode[e], [&](uint32_t b) { return read_as(table[b]); });
    for (int32_t k = 0; k < high_count_; ++k) h = mix(h, read_as(table[high_[k]]));
    return finish(h);
}

uint64_t InputAlphabet::encode_signature(int32_t e) {
    const AsciiIdentity& a = *identity_;
    if (e < 0 || e >= 256 || !a.single_byte[e]) return 0;
    if (!bytes_ready_) gather_bytes();  // the characters below U+0080 are those bytes
    if (!characters_ready_) gather_characters();
    if (character_count_ < 0) return 0;
    const charconv_encoding* d = &encodings[e].descriptor;
    uint64_t h = low_half(0x656E636F6465ULL, low_, a.encode[e],
                          [&](uint32_t c) { return uint64_t(int64_t(charconv_sb_encode_byte(d, c)) + 1); });
    if (const charconv_sb_tables* t = charconv_sb_encode_tables(d)) {
        for (int32_t k = 0; k < character_count_; ++k)
            h = mix(h, uint64_t(int64_t(charconv_sb_lookup(t, characters_[k])) + 1));
    } else {
        for (int32_t k = 0; k < character_count_; ++k)
            h = mix(h, uint64_t(int64_t(charconv_sb_encode_byte(d, characters_[k])) + 1));
    }
    return finish(h);
}
