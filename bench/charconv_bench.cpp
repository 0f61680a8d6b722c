// Throughput of charconv_decode and charconv_encode on typical inputs, per codec kind.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "charconv.h"
#include "registry.h"

namespace {

// Walks the registry up to the entry whose name is null, and returns null when nothing matches.
// Both benchmarks use the result untested, so each captured name must match an entry.
const EncodingEntry* find_entry(const char* name) {
    for (EncodingEntry* e = encodings; e->descriptor.name; e++)
        if (encoding_matches(e, name)) return e;
    return nullptr;
}

// About 4 KiB of mixed Latin text with accents, as UTF-8.
std::string sample_text() {
    // Whole sentences are appended, so no UTF-8 sequence is cut: 105 copies of 39 bytes give 4095,
    // one short, and the 106th makes 4134. The literals are split after \xA9 and \xA7 because a
    // hex escape would swallow the "e" or "ad" that follows.
    std::string s;
    while (s.size() < 4096) s += "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, na\xC3\xAFve fa\xC3\xA7" "ade. ";
    return s;
}

// The UTF-8 sample is fed to each codec as it stands, not first converted to that codec, so the
// time includes handling of undecodable units under `strategy`.
void BM_decode(benchmark::State& state, const char* name, int32_t strategy) {
    const EncodingEntry* e = find_entry(name);
    std::string in = sample_text();
    std::vector<uint8_t> out(in.size() * 13);
    for (auto _ : state) {
        int32_t errors = 0;
        int32_t n = charconv_decode(&e->descriptor, reinterpret_cast<const uint8_t*>(in.data()),
                                    int32_t(in.size()), out.data(), int32_t(out.size()), strategy, &errors);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_encode(benchmark::State& state, const char* name, int32_t strategy) {
    EncodingEntry* e = const_cast<EncodingEntry*>(find_entry(name));
    // Runs before the timed loop, so building the map is not measured. A repeated call passes over
    // a set that already has its map.
    charconv_init_reverse_maps(&e->descriptor, 1);
    std::string in = sample_text();
    std::vector<uint8_t> out(in.size() * 13);
    for (auto _ : state) {
        int32_t errors = 0;
        int32_t n = charconv_encode(&e->descriptor, reinterpret_cast<const uint8_t*>(in.data()),
                                    int32_t(in.size()), out.data(), int32_t(out.size()), strategy, &errors);
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_decode, iso_8859_1, "ISO-8859-1", 0);
BENCHMARK_CAPTURE(BM_decode, windows_1252, "Windows-1252", 1);
BENCHMARK_CAPTURE(BM_decode, utf8, "UTF-8", 0);
BENCHMARK_CAPTURE(BM_decode, utf16le, "UTF-16LE", 1);
BENCHMARK_CAPTURE(BM_decode, utf7, "UTF-7", 1);
BENCHMARK_CAPTURE(BM_decode, shift_jis, "Shift_JIS", 1);
BENCHMARK_CAPTURE(BM_decode, gb18030, "GB18030", 1);
BENCHMARK_CAPTURE(BM_decode, big5, "Big5", 1);
// Encode strategy numbers index another list than the decode ones.
BENCHMARK_CAPTURE(BM_encode, iso_8859_1, "ISO-8859-1", 0);
BENCHMARK_CAPTURE(BM_encode, ascii_html_named, "ASCII", 9);
BENCHMARK_CAPTURE(BM_encode, utf16, "UTF-16", 0);
BENCHMARK_CAPTURE(BM_encode, utf7, "UTF-7", 0);
BENCHMARK_CAPTURE(BM_encode, shift_jis_question, "Shift_JIS", 1);
BENCHMARK_CAPTURE(BM_encode, gb18030, "GB18030", 0);
BENCHMARK_CAPTURE(BM_encode, big5_question, "Big5", 1);
