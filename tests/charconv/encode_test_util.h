// Helpers shared by the encoding tests: registry look-up, UTF-8 text from code points, an encode
// call into a guarded buffer, and the hex notation of the decoding tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "charconv.h"
#include "decode_test_util.h"
#include "registry.h"

namespace encode_test {

using decode_test::h;
using decode_test::to_hex;

// The registry entry with this canonical name, with its reverse map built as at start-up (only
// single-byte sets have one; for the others this is the entry as it is).
inline const charconv_encoding* entry(std::string_view name) {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e) {
        if (name == e->descriptor.name) {
            charconv_init_reverse_maps(&e->descriptor, 1);
            return &e->descriptor;
        }
    }
    ADD_FAILURE() << "no registry entry " << name;
    return nullptr;
}

// The UTF-8 form of a text, written by the library's own UTF-8 encoder.
inline std::string utf8(std::u32string_view text) {
    std::string s;
    for (char32_t c : text) {
        uint8_t buf[4];
        s.append(reinterpret_cast<const char*>(buf),
                 static_cast<size_t>(charconv_utf8_encode(static_cast<uint32_t>(c), buf)));
    }
    return s;
}

inline std::string utf8(uint32_t cp) { return utf8(std::u32string(1, static_cast<char32_t>(cp))); }

struct Encoded {
    int32_t len;
    int32_t errors;
    std::string bytes;  // empty when len < 0
};

// Encodes into a buffer of exactly `cap` bytes followed by guard bytes, and fails the test when a
// guard byte was overwritten. The flag starts at `flag_before` so "left untouched" and a missing
// reset show.
inline Encoded encode(const charconv_encoding* enc, std::string_view in, int32_t strategy,
                      int32_t cap = 1024, int32_t flag_before = 7) {
    constexpr int32_t guard = 16;
    std::vector<uint8_t> buf(static_cast<size_t>(cap + guard), 0xA5);
    Encoded r{};
    r.errors = flag_before;
    r.len = charconv_encode(enc, reinterpret_cast<const uint8_t*>(in.data()),
                            static_cast<int32_t>(in.size()), buf.data(), cap, strategy, &r.errors);
    for (int32_t k = cap; k < cap + guard; ++k) {
        if (buf[static_cast<size_t>(k)] != 0xA5) {
            ADD_FAILURE() << enc->name << ": wrote beyond out_size " << cap;
            break;
        }
    }
    if (r.len > cap) ADD_FAILURE() << enc->name << ": result " << r.len << " above out_size " << cap;
    if (r.len > 0 && r.len <= cap) r.bytes.assign(reinterpret_cast<const char*>(buf.data()), r.len);
    return r;
}

}  // namespace encode_test
