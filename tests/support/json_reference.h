// A plain JSON string encoder, byte by byte, the reference for the output's fast one: every
// well-formed UTF-8 sequence as it is, quote, backslash and control bytes escaped, and each
// byte the decoder rejects as \u00XX.
#pragma once

#include <cstdint>
#include <string>

#include "charconv.h"

inline std::string json_reference(const std::string& in) {
    static const char upper[] = "0123456789ABCDEF";
    auto escape = [&](std::string& out, uint8_t b) {
        out += "\\u00";
        out += upper[b >> 4];
        out += upper[b & 15];
    };
    std::string out = "\"";
    const auto* s = reinterpret_cast<const uint8_t*>(in.data());
    const int32_t len = int32_t(in.size());
    for (int32_t i = 0; i < len;) {
        const uint8_t b = s[i];
        if (b < 0x80) {
            if (b == '"') out += "\\\"";
            else if (b == '\\') out += "\\\\";
            else if (b == '\n') out += "\\n";
            else if (b == '\r') out += "\\r";
            else if (b == '\t') out += "\\t";
            else if (b < 0x20) escape(out, b);
            else out += char(b);
            i++;
            continue;
        }
        int32_t consumed = 0;
        const uint32_t cp = charconv_utf8_decode(s + i, len - i, &consumed);
        if (consumed < 1) consumed = 1;
        for (int32_t j = 0; j < consumed; j++) {
            if (cp == 0xFFFFFFFFu) escape(out, s[i + j]);
            else out += char(s[i + j]);
        }
        i += consumed;
    }
    return out + "\"";
}
