// Strategy results rebuilt from one logged pass against the reference conversions, for tests
// and the fuzz target: every strategy, at a roomy size and at each strategy's exact-fit and
// one-byte-short sizes, with one pass per output size as the search makes it.
#pragma once

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "charconv_reference.h"
#include "strategy_pass.h"

namespace strategy_pass_check {

inline std::string hex(const uint8_t* p, int32_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (int32_t i = 0; i < n && i < 48; ++i) s += digits[p[i] >> 4], s += digits[p[i] & 15];
    return n > 48 ? s + "..." : s;
}

// Compares pass.result with the reference for strategies 0..count-1 at one output size. Empty
// when they agree on result, bytes and flag and nothing is written past out_size, and when every
// strategy the pass calls a repeat has the result of an earlier one.
inline std::string compare_at(StrategyPass& pass, int decode, const charconv_encoding* e,
                              const uint8_t* in, int32_t in_len, int32_t out_size) {
    const int32_t count = decode ? 18 : 28;
    std::vector<uint8_t> out(size_t(out_size) + 16), want(size_t(out_size) + 16);
    int32_t pass_errors = 7;
    const int32_t clean = pass.begin(decode, e, in, in_len, out_size, &pass_errors);
    std::vector<std::string> results;  // the reference's, "-" when it has none
    std::vector<bool> repeats;
    for (int32_t j = 0; j < count; ++j) repeats.push_back(clean >= 0 && pass.repeats(j, ~uint32_t{0}));
    for (int32_t j = 0; j < count; ++j) {
        std::memset(out.data(), 0xA5, out.size());
        int32_t errors_ref = 0;
        const int32_t n_ref = decode ? charconv_ref::charconv_decode(e, in, in_len, want.data(), out_size, j, &errors_ref)
                                     : charconv_ref::charconv_encode(e, in, in_len, want.data(), out_size, j, &errors_ref);
        int32_t errors = 7;
        const int32_t n = clean < 0 ? -1 : pass.result(j, out.data(), &errors);
        bool same = n == n_ref && (n < 0 || errors == errors_ref);
        if (same && n > 0) same = std::memcmp(out.data(), want.data(), size_t(n)) == 0;
        for (size_t k = size_t(out_size); same && k < out.size(); ++k) same = out[k] == 0xA5;
        results.push_back(n_ref < 0 ? std::string("-") : std::string(reinterpret_cast<const char*>(want.data()), size_t(n_ref)));
        if (!same)
            return std::string(decode ? "decode " : "encode ") + e->name + " strategy " +
                   std::to_string(j) + " out_size " + std::to_string(out_size) + " input " +
                   hex(in, in_len) + ": rebuilt " + std::to_string(n) + "/" +
                   std::to_string(errors) + " " + hex(out.data(), n > 0 ? n : 0) +
                   ", reference " + std::to_string(n_ref) + "/" + std::to_string(errors_ref) +
                   " " + hex(want.data(), n_ref > 0 ? n_ref : 0);
    }
    for (int32_t j = 0; j < count; ++j) {
        if (!repeats[size_t(j)]) continue;
        bool found = false;
        for (int32_t t = 0; t < j && !found; ++t) found = results[size_t(t)] == results[size_t(j)];
        if (!found)
            return std::string(decode ? "decode " : "encode ") + e->name + " strategy " +
                   std::to_string(j) + " out_size " + std::to_string(out_size) + " input " +
                   hex(in, in_len) + ": called a repeat, but no earlier strategy has its result";
    }
    return {};
}

// The whole check for one input and encoding.
inline std::string check(StrategyPass& pass, int decode, const charconv_encoding* e,
                         const uint8_t* in, int32_t in_len) {
    const int32_t roomy = in_len * 16 + 64;
    std::string d = compare_at(pass, decode, e, in, in_len, roomy);
    if (!d.empty()) return d;
    // Each strategy's exact fit and one byte short (the reference's lengths say where).
    std::set<int32_t> sizes;
    std::vector<uint8_t> out(static_cast<size_t>(roomy));
    for (int32_t j = 0; j < (decode ? 18 : 28); ++j) {
        int32_t errors = 0;
        const int32_t n = decode ? charconv_ref::charconv_decode(e, in, in_len, out.data(), roomy, j, &errors)
                                 : charconv_ref::charconv_encode(e, in, in_len, out.data(), roomy, j, &errors);
        if (n >= 0) sizes.insert(n), sizes.insert(n > 0 ? n - 1 : 0);
    }
    for (int32_t size : sizes) {
        d = compare_at(pass, decode, e, in, in_len, size);
        if (!d.empty()) return d;
    }
    return {};
}

}  // namespace strategy_pass_check
