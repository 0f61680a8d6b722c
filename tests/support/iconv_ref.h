// A glibc iconv converter used as the reference in differential tests: one open descriptor, each
// input converted from the initial shift state and flushed.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class iconv_ref {
public:
    // From charset `from` to charset `to` (iconv_open itself takes them the other way round).
    iconv_ref(const char* from, const char* to) : cd_(iconv_open(to, from)) {}
    ~iconv_ref() {
        if (exists()) iconv_close(cd_);
    }
    iconv_ref(const iconv_ref&) = delete;
    iconv_ref& operator=(const iconv_ref&) = delete;

    // Whether glibc has a converter between the two charsets here.
    bool exists() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // `in` converted after a reset to the initial shift state, followed by what the flush writes
    // (for example ISO-2022-JP's return to ASCII, or a character held back for a combining mark).
    // Nothing when glibc rejects a byte, finds the input cut short, or has no converter. Output
    // of any length is collected, so no result is lost to a small buffer.
    std::optional<std::string> convert(std::string_view in) {
        if (!exists()) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string out;
        char buf[256];
        char* ip = const_cast<char*>(in.data());
        size_t il = in.size();
        bool flushing = false;
        for (;;) {
            char* op = buf;
            size_t ol = sizeof buf;
            const size_t r = flushing ? iconv(cd_, nullptr, nullptr, &op, &ol) : iconv(cd_, &ip, &il, &op, &ol);
            const int error = errno;
            out.append(buf, static_cast<size_t>(op - buf));
            if (r == static_cast<size_t>(-1)) {
                if (error == E2BIG && op != buf) continue;  // the buffer is full: go on into an empty one
                return std::nullopt;
            }
            if (flushing) return out;
            flushing = true;
        }
    }

private:
    iconv_t cd_;
};
