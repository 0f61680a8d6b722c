// The encode and transcode stages of the search of one input.
#include "encode_stages.h"

#include <cstdlib>
#include <memory>

#include "chains.h"
#include "dedupe.h"
#include "charconv.h"
#include "options.h"
#include "registry.h"
#include "search.h"
#include "strategy_pass.h"

void encode_stage(SearchInput* s) {
    single_step_stage(s, 0, 28, charconv_encode_strategy_names, "encode");
}

// The first step always replaces what it cannot decode by U+FFFD, so every A gives a text.
static const int32_t FIRST_STEP_STRATEGY = 1;

namespace {

// A first-step text met before in this input: its hash and length, the first source that read
// the input as it, and how many sources did.
struct FirstStep {
    uint64_t hash;
    int32_t len;
    int32_t source;
    int32_t sources;
};

// Which targets source a must still encode its first-step text into, with deduplication on:
// every target for a new text; for a text an earlier source A1 read alone, just A1 (the one
// target A1's pass skipped as its own source: everything else it wrote, or found a duplicate
// of, is what a's pass would give again); none once two sources read it, as each one's skipped
// target was covered by the other. Returns -1 for every target, -2 for none, else the index.
int32_t targets_left(FirstStep* seen, int32_t* count, uint64_t h, int32_t len, int32_t a) {
    for (int32_t i = 0; i < *count; i++) {
        FirstStep& f = seen[i];
        if (f.hash != h || f.len != len) continue;
        return f.sources++ == 1 ? f.source : -2;
    }
    seen[(*count)++] = FirstStep{h, len, a, 1};
    return -1;
}

struct FreeBytes {
    void operator()(uint8_t* p) const { std::free(p); }
};

// The first-step text buffer of the calling thread, of at least `size` bytes, kept for its later
// inputs (a fresh buffer per input would be mapped, faulted in and unmapped each time).
uint8_t* interim_buffer(int32_t size) {
    thread_local std::unique_ptr<uint8_t, FreeBytes> buffer;
    thread_local int32_t capacity = 0;
    if (size < 1) size = 1;
    if (capacity < size) {
        buffer.reset(static_cast<uint8_t*>(std::malloc(size_t(size))));
        capacity = buffer ? size : 0;
    }
    return buffer.get();
}

}  // namespace

void transcode_stage(SearchInput* s) {
    Job* job = s->job;
    const int32_t size = job->scratchsize;
    uint8_t* interim = interim_buffer(size);
    if (interim == nullptr) return;
    // Any depth above 1 is one extra step: the most promising first-step results are kept for it.
    ChainEntry* chains = nullptr;
    int32_t chaincount = 0;
    if (MaxDepth > 1) {
        chains = static_cast<ChainEntry*>(std::calloc(CHAIN_SLOTS, sizeof(ChainEntry)));
        if (chains == nullptr) return;
    }

    StrategyPass& pass = strategy_pass();
    FirstStep* first_steps = nullptr;
    int32_t first_count = 0;
    if (DoUnique) {
        first_steps = static_cast<FirstStep*>(std::malloc(sizeof(FirstStep) * size_t(Num_encodings > 0 ? Num_encodings : 1)));
        if (first_steps == nullptr) {
            std::free(chains);
            return;
        }
    }
    s->transcode = 1;
    for (int32_t a = 0; a < Num_encodings; a++) {
        const EncodingEntry& from = encodings[a];
        if (!from.enabled) continue;
        int32_t errors_a = 0;
        int32_t m = charconv_decode(&from.descriptor, s->input, s->input_len, interim, size,
                                    FIRST_STEP_STRATEGY, &errors_a);
        if (m < 0) continue;
        // With errors hidden, a first step with errors makes every result of it hidden.
        if (DoNoErrors && errors_a) continue;
        const uint64_t text_hash = first_steps != nullptr ? result_hash(interim, m) : 0;
        const int32_t only = first_steps != nullptr
                                 ? targets_left(first_steps, &first_count, text_hash, m, a)
                                 : -1;
        if (only == -2) continue;
        if (first_steps != nullptr) pass.alphabet.start(interim, m);
        for (int32_t b = 0; b < Num_encodings; b++) {
            const EncodingEntry& to = encodings[b];
            if (b == a || !to.enabled || (only >= 0 && b != only)) continue;
            if (first_steps != nullptr) {
                // A single-byte target that writes every distinct character of this text as an
                // earlier target did (for this text or one read the same) gives its results.
                const uint64_t sig = pass.alphabet.encode_signature(b);
                if (sig != 0 && pass.transcode_signatures.seen(sig ^ text_hash * 0x9E3779B97F4A7C15ULL))
                    continue;
            }
            int32_t errors_b = 0;
            if (pass.begin(0, &to.descriptor, interim, m, size, &errors_b) < 0) continue;
            if (DoUnique) {
                const uint64_t d = pass.digest();
                if (d != 0 && pass.transcode_digests.seen(d)) continue;
            }
            for (int32_t k = 0; k < 28; k++) {
                // A result equal to an earlier strategy's is that one's repeat, unless that one
                // is the strict result, which is not recorded when it equals the input.
                if (skip_repeat(s, pass, k, ~uint32_t{1})) continue;
                int32_t n = pass.result(k, job->scratch, &errors_b);
                if (n < 0) continue;
                const char* strategy = k == 0 ? nullptr : charconv_encode_strategy_names[k];
                int written = admit_result(s, job->scratch, n, k == 0 ? s->input : nullptr,
                                           s->input_len, (errors_a || errors_b) ? 1 : 0,
                                           "transcode", from.descriptor.name, to.descriptor.name,
                                           strategy);
                // A first-step result counts for the chains when it was written, or dropped only
                // because the decode or encode stage wrote the same bytes before.
                if (written != ADMIT_REJECTED && chains != nullptr)
                    chain_offer(chains, &chaincount, job->scratch, n, from.descriptor.name,
                                to.descriptor.name);
                if (k == 0 && errors_b == 0) break;
            }
        }
    }

    s->transcode = 0;
    if (chaincount > 0) chain_stage(s, chains, chaincount, interim);
    std::free(first_steps);
    std::free(chains);
}
