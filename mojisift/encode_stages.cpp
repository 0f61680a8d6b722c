// The encode and transcode stages of the search of one input.
#include "encode_stages.h"

#include <cstdlib>

#include "chains.h"
#include "charconv.h"
#include "options.h"
#include "registry.h"
#include "strategy_pass.h"

void encode_stage(SearchInput* s) {
    single_step_stage(s, 0, 28, charconv_encode_strategy_names, "encode");
}

// The first step always replaces what it cannot decode by U+FFFD, so every A gives a text.
static const int32_t FIRST_STEP_STRATEGY = 1;

void transcode_stage(SearchInput* s) {
    Job* job = s->job;
    const int32_t size = job->scratchsize;
    uint8_t* interim = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    if (interim == nullptr) return;
    // Any depth above 1 is one extra step: the most promising first-step results are kept for it.
    ChainEntry* chains = nullptr;
    int32_t chaincount = 0;
    if (MaxDepth > 1) {
        chains = static_cast<ChainEntry*>(std::calloc(CHAIN_SLOTS, sizeof(ChainEntry)));
        if (chains == nullptr) {
            std::free(interim);
            return;
        }
    }

    StrategyPass& pass = strategy_pass();
    s->transcode = 1;
    for (int32_t a = 0; a < Num_encodings; a++) {
        const EncodingEntry& from = encodings[a];
        if (!from.enabled) continue;
        int32_t errors_a = 0;
        int32_t m = charconv_decode(&from.descriptor, s->input, s->input_len, interim, size,
                                    FIRST_STEP_STRATEGY, &errors_a);
        if (m < 0) continue;
        for (int32_t b = 0; b < Num_encodings; b++) {
            const EncodingEntry& to = encodings[b];
            if (b == a || !to.enabled) continue;
            int32_t errors_b = 0;
            if (pass.begin(0, &to.descriptor, interim, m, size, &errors_b) < 0) continue;
            for (int32_t k = 0; k < 28; k++) {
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
    std::free(chains);
    std::free(interim);
}
