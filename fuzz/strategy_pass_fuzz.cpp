// Fuzz target: every strategy's result rebuilt from one logged pass against the reference
// conversions, for decode and encode, at roomy, exact-fit and one-byte-short output sizes; and
// sets with equal pass signatures against each other.
// Input: byte 0 picks the encoding, byte 1 the direction, the rest is the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pass_signature.h"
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
    // A set with the same pass signature as the chosen one gives its results under every
    // strategy (encode signatures are taken of UTF-8 input only, as the search does).
    const uint8_t* in = data + 2;
    const int32_t len = int32_t(size - 2);
    if (!decode && !charconv_is_valid_utf8(in, len)) return 0;
    InputAlphabet alphabet;
    alphabet.start(in, len);
    const int32_t chosen = data[0] % count;
    const uint64_t sig = decode ? alphabet.decode_signature(chosen) : alphabet.encode_signature(chosen);
    if (sig == 0) return 0;
    for (int32_t other = 0; other < count; ++other) {
        if (other == chosen || (decode ? alphabet.decode_signature(other) : alphabet.encode_signature(other)) != sig)
            continue;
        std::vector<uint8_t> a(size_t(len) * 16 + 64), b(a.size());
        for (int32_t j = 0; j < (decode ? 18 : 28); ++j) {
            int32_t ea = 0, eb = 0;
            const charconv_encoding* o = &encodings[other].descriptor;
            const int32_t na = decode ? charconv_ref::charconv_decode(e, in, len, a.data(), int32_t(a.size()), j, &ea)
                                      : charconv_ref::charconv_encode(e, in, len, a.data(), int32_t(a.size()), j, &ea);
            const int32_t nb = decode ? charconv_ref::charconv_decode(o, in, len, b.data(), int32_t(b.size()), j, &eb)
                                      : charconv_ref::charconv_encode(o, in, len, b.data(), int32_t(b.size()), j, &eb);
            if (na != nb || (na >= 0 && (ea != eb || std::memcmp(a.data(), b.data(), size_t(na)) != 0))) {
                std::fprintf(stderr, "%s and %s share a pass signature but differ under strategy %d\n",
                             e->name, o->name, j);
                std::abort();
            }
        }
        break;
    }
    return 0;
}
