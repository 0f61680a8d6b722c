// Fuzz target: every strategy's result rebuilt from one logged pass against the reference
// conversions, for decode and encode, at roomy, exact-fit and one-byte-short output sizes.
// Input: byte 0 picks the encoding, byte 1 the direction, the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "registry.h"
#include "strategy_pass.h"
#include "strategy_pass_agreement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int32_t count = [] {
        int32_t n = 0;
        for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e, ++n)
            charconv_init_reverse_maps(&e->descriptor, 1);
        return n;
    }();
    if (size < 2 || size > 4096) return 0;
    const charconv_encoding* e = &encodings[data[0] % count].descriptor;
    const int decode = data[1] & 1;
    StrategyPass& pass = strategy_pass();
    // The cache of the inputs before is kept, started as a new input's, or cleared.
    if (data[1] & 2) pass.cache.start_input();
    if (data[1] & 4) pass.cache.clear();
    const std::string d = strategy_pass_check::check(pass, decode, e, data + 2, int32_t(size - 2));
    if (!d.empty()) {
        std::fprintf(stderr, "%s\n", d.c_str());
        std::abort();
    }
    return 0;
}
