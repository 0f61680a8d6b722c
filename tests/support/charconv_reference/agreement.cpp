// Comparison of the library with the reference loops on one input, at several output sizes.
#include "agreement.h"

#include <cstring>
#include <vector>

#include "charconv_reference.h"

namespace charconv_ref {

namespace {

using convert_fn = int32_t (*)(const charconv_encoding*, const uint8_t*, int32_t, uint8_t*,
                               int32_t, int32_t, int32_t*);

std::string hex(const uint8_t* p, int32_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int32_t i = 0; i < n && i < 64; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    if (n > 64) s += "...";
    return s;
}

// One output size. Both outputs start filled with a guard byte, so that bytes written past the
// result (or into a failed call's buffer, which no caller reads) are not compared, while bytes
// within it must match. The flag starts at 7 to show a path that leaves it untouched.
std::string compare_at(const char* what, convert_fn fast, convert_fn ref,
                       const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                       int32_t strategy, int32_t out_size, int32_t* ref_result) {
    std::vector<uint8_t> out_fast(static_cast<size_t>(out_size) + 16, 0xA5);
    std::vector<uint8_t> out_ref(static_cast<size_t>(out_size) + 16, 0xA5);
    int32_t errors_fast = 7;
    int32_t errors_ref = 7;
    const int32_t n_fast = fast(encoding, in, in_len, out_fast.data(), out_size, strategy, &errors_fast);
    const int32_t n_ref = ref(encoding, in, in_len, out_ref.data(), out_size, strategy, &errors_ref);
    if (ref_result != nullptr) *ref_result = n_ref;
    bool same = n_fast == n_ref && errors_fast == errors_ref;
    if (same && n_ref > 0) same = std::memcmp(out_fast.data(), out_ref.data(), static_cast<size_t>(n_ref)) == 0;
    // Nothing may be written past the capacity, whatever the result.
    for (size_t k = static_cast<size_t>(out_size); same && k < out_fast.size(); ++k)
        same = out_fast[k] == 0xA5;
    if (same) return {};
    return std::string(what) + " " + encoding->name + " strategy " + std::to_string(strategy) +
           " out_size " + std::to_string(out_size) + " input " + hex(in, in_len) + ": library " +
           std::to_string(n_fast) + "/" + std::to_string(errors_fast) + " " +
           hex(out_fast.data(), n_fast > 0 ? n_fast : 0) + ", reference " + std::to_string(n_ref) +
           "/" + std::to_string(errors_ref) + " " + hex(out_ref.data(), n_ref > 0 ? n_ref : 0);
}

std::string check(const char* what, convert_fn fast, convert_fn ref,
                  const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                  int32_t strategy, uint32_t size_hint) {
    // Every decode and encode result fits in 16 output bytes per input byte plus a little.
    const int32_t roomy = in_len * 16 + 64;
    int32_t n = -1;
    std::string d = compare_at(what, fast, ref, encoding, in, in_len, strategy, roomy, &n);
    if (!d.empty()) return d;
    if (n >= 0) {
        d = compare_at(what, fast, ref, encoding, in, in_len, strategy, n, nullptr);
        if (d.empty() && n > 0) d = compare_at(what, fast, ref, encoding, in, in_len, strategy, n - 1, nullptr);
        if (!d.empty()) return d;
    }
    const int32_t small = static_cast<int32_t>(size_hint % static_cast<uint32_t>(roomy + 1));
    return compare_at(what, fast, ref, encoding, in, in_len, strategy, small, nullptr);
}

}  // namespace

std::string check_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                         int32_t strategy, uint32_t size_hint) {
    return check("decode", ::charconv_decode, charconv_ref::charconv_decode, encoding, in, in_len,
                 strategy, size_hint);
}

std::string check_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                         int32_t strategy, uint32_t size_hint) {
    return check("encode", ::charconv_encode, charconv_ref::charconv_encode, encoding, in, in_len,
                 strategy, size_hint);
}

std::string check_valid_utf8(const uint8_t* in, int32_t in_len) {
    const int32_t fast = ::charconv_is_valid_utf8(in, in_len);
    const int32_t ref = charconv_ref::charconv_is_valid_utf8(in, in_len);
    if (fast == ref) return {};
    return "is_valid_utf8 input " + hex(in, in_len) + ": library " + std::to_string(fast) +
           ", reference " + std::to_string(ref);
}

}  // namespace charconv_ref
