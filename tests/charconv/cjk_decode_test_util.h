// Helpers shared by the East Asian decoder tests: descriptors per kind and a decode call whose
// input and output both sit in exactly sized heap buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "charconv.h"
#include "decode_test_util.h"

namespace cjk_test {

inline const charconv_encoding shift_jis{"Shift_JIS", CHARCONV_SHIFT_JIS, nullptr, nullptr, 0, 1};
inline const charconv_encoding euc_jp{"EUC-JP", CHARCONV_EUC_JP, nullptr, nullptr, 0, 1};
inline const charconv_encoding iso2022jp{"ISO-2022-JP", CHARCONV_ISO2022JP, nullptr, nullptr, 0, 1};
inline const charconv_encoding gbk{"GBK", CHARCONV_GBK, nullptr, nullptr, 0, 1};
inline const charconv_encoding gb18030{"GB18030", CHARCONV_GB18030, nullptr, nullptr, 0, 1};
inline const charconv_encoding big5{"Big5", CHARCONV_BIG5, nullptr, nullptr, 0, 1};
inline const charconv_encoding euc_kr{"EUC-KR", CHARCONV_EUC_KR, nullptr, nullptr, 0, 1};

// The seven, in kind order (kinds 10 to 16).
inline const charconv_encoding* const all[] = {&shift_jis, &euc_jp, &iso2022jp, &gbk, &gb18030, &big5, &euc_kr};

// Decodes with the input copied into a heap block of exactly its length, so that a read past its
// end trips AddressSanitizer (a std::string has room behind its bytes), and the output going to
// a block of exactly out_size bytes. Aborts when the result lies outside 0..out_size and -1.
inline decode_test::decode_result decode_exact(const charconv_encoding* enc, const std::string& in,
                                               int32_t out_size, int32_t strategy) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[in.size() > 0 ? in.size() : 1]);
    std::memcpy(copy.get(), in.data(), in.size());
    std::unique_ptr<uint8_t[]> out(new uint8_t[out_size > 0 ? out_size : 1]);
    int32_t flag = 7;
    int32_t n = charconv_decode(enc, copy.get(), static_cast<int32_t>(in.size()), out.get(), out_size, strategy, &flag);
    if (n < -1 || n > (out_size > 0 ? out_size : 0)) {
        std::fprintf(stderr, "charconv_decode returned %d for capacity %d\n", n, out_size);
        std::abort();
    }
    if (n < 0) return {std::nullopt, flag};
    return {std::string(reinterpret_cast<char*>(out.get()), static_cast<size_t>(n)), flag};
}

// The UTF-8 form of one code point, written independently of the library.
inline std::string utf8(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6), s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12), s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18), s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F)), s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

}  // namespace cjk_test
