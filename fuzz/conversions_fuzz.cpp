// Fuzzes every decoder and encoder against the reference loops: the first bytes pick the
// encoding, the direction, the strategy and a small output size; the rest is the input. Both
// implementations must agree on result, output bytes and error flag at a roomy, the exact-fit,
// a one-byte-short and that small output size, and neither may write past the capacity.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "agreement.h"
#include "charconv.h"
#include "registry.h"

namespace {

int32_t encoding_count() {
    static const int32_t count = [] {
        int32_t n = 0;
        for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e, ++n)
            charconv_init_reverse_maps(&e->descriptor, 1);
        return n;
    }();
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const int32_t count = encoding_count();
    const charconv_encoding* encoding = &encodings[data[0] % count].descriptor;
    const bool decode = (data[1] & 1) != 0;
    // Strategies one past each end are included: they must fail (or be ignored) alike.
    const int32_t strategies = decode ? 18 : 28;
    const int32_t strategy = static_cast<int32_t>(data[2] % (strategies + 2)) - 1;
    const uint32_t size_hint = data[3];
    const uint8_t* in = data + 4;
    const int32_t in_len = static_cast<int32_t>(size - 4 > 1 << 16 ? 1 << 16 : size - 4);
    const std::string difference =
        decode ? charconv_ref::check_decode(encoding, in, in_len, strategy, size_hint)
               : charconv_ref::check_encode(encoding, in, in_len, strategy, size_hint);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    if (decode) return 0;
    // UTF-8 validity, on the same bytes.
    const std::string validity = charconv_ref::check_valid_utf8(in, in_len);
    if (!validity.empty()) {
        std::fprintf(stderr, "%s\n", validity.c_str());
        std::abort();
    }
    return 0;
}
