// Helpers shared by the decoding tests: hex notation, a reference UTF-8 validator, a decode call
// into an exactly sized buffer and the check of its result.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "charconv.h"

namespace decode_test {

// "41 c3 a9" -> the three bytes; spaces are ignored.
inline std::string h(const char* hex) {
    std::string out;
    int hi = -1;
    for (const char* p = hex; *p; ++p) {
        if (*p == ' ') continue;
        int v = (*p >= '0' && *p <= '9') ? *p - '0' : ((*p | 0x20) - 'a' + 10);
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(static_cast<char>(hi << 4 | v));
            hi = -1;
        }
    }
    return out;
}

inline std::string to_hex(const std::string& s) {
    std::string out;
    char part[4];
    for (unsigned char c : s) {
        std::snprintf(part, sizeof part, "%s%02x", out.empty() ? "" : " ", c);
        out += part;
    }
    return out.empty() ? "(empty)" : out;
}

inline const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Length of the well-formed UTF-8 sequence at s, or 0, following the table of well-formed byte
// sequences in the Unicode Standard (chapter 3), written independently of the library's decoder.
inline int reference_sequence_length(const uint8_t* s, int len) {
    if (len < 1) return 0;
    auto in = [&](int i, int lo, int hi) { return i < len && s[i] >= lo && s[i] <= hi; };
    uint8_t b = s[0];
    if (b <= 0x7F) return 1;
    if (b >= 0xC2 && b <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (b == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (b == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (b == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

inline bool reference_valid_utf8(const std::string& s) {
    const uint8_t* p = bytes(s);
    int len = static_cast<int>(s.size());
    for (int i = 0; i < len;) {
        int n = reference_sequence_length(p + i, len - i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

struct decode_result {
    std::optional<std::string> text;  // nullopt when the call returned -1
    int32_t flag;
};

// Decodes into a heap buffer of exactly out_size bytes, so that a write past it trips
// AddressSanitizer, and checks that the result stays within out_size.
inline decode_result decode_into(const charconv_encoding* encoding, const std::string& in,
                                 int32_t out_size, int32_t strategy, int32_t flag_before = 7) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[out_size > 0 ? out_size : 1]);
    int32_t flag = flag_before;
    int32_t n = charconv_decode(encoding, bytes(in), static_cast<int32_t>(in.size()), out.get(),
                                out_size, strategy, &flag);
    if (n < -1 || n > (out_size > 0 ? out_size : 0)) {
        std::fprintf(stderr, "charconv_decode returned %d for capacity %d\n", n, out_size);
        std::abort();
    }
    if (n < 0) return {std::nullopt, flag};
    return {std::string(reinterpret_cast<char*>(out.get()), static_cast<size_t>(n)), flag};
}

// Checks a decode result against the expected text (nullopt: the call returns -1) and flag,
// comparing in hex so that a failure shows the bytes. Call it under ASSERT_NO_FATAL_FAILURE: a
// missing text ends the check.
inline void expect_decoded(const decode_result& got, const std::optional<std::string>& want, int32_t flag) {
    if (want) {
        ASSERT_TRUE(got.text.has_value()) << "expected " << to_hex(*want);
        EXPECT_EQ(to_hex(*got.text), to_hex(*want));
    } else {
        EXPECT_FALSE(got.text.has_value()) << "expected no result, got " << to_hex(*got.text);
    }
    EXPECT_EQ(got.flag, flag);
}

// Roomy enough for any decode of `in`: every input byte gives at most 10 bytes.
inline int32_t roomy(const std::string& in) { return static_cast<int32_t>(in.size()) * 10 + 16; }

}  // namespace decode_test
