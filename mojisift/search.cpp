// The search of one input: its frame, the admission of results and the decode stage.
#include "search.h"

#include <cstring>

#include "charconv.h"
#include "dedupe.h"
#include "encode_stages.h"
#include "options.h"
#include "output.h"
#include "records.h"
#include "registry.h"
#include "strategy_pass.h"
#include "suggest.h"

int admit_result(SearchInput* s, const uint8_t* result, int32_t n, const uint8_t* ref,
                 int32_t ref_len, int32_t errors, const char* op, const char* enc,
                 const char* target, const char* strategy) {
    if (ref != nullptr && n == ref_len && (n == 0 || std::memcmp(result, ref, n) == 0))
        return ADMIT_REJECTED;
    if (DoNoErrors && errors) return ADMIT_REJECTED;
    if (DoUnique) {
        const int seen = result_seen(s->job, result_hash(result, n), s->transcode);
        if (seen == SEEN_OTHER_STAGE) return ADMIT_EARLIER_STAGE;
        if (seen != SEEN_NEW) return ADMIT_REJECTED;
    }
    // In suggestion mode the suggestion output is the whole JSON line: no separators here.
    if (OutFormat == FORMAT_JSON && !DoSuggest && s->records > 0)
        output_append(s->job, ",", 1);
    emit_result(s->job, s->input, s->input_len, result, n, op, enc, target, strategy, errors,
                s->first);
    s->records++;
    s->first = 0;
    return ADMIT_WRITTEN;
}

void single_step_stage(SearchInput* s, int decode, int32_t count,
                       const char* const* strategy_names, const char* op) {
    Job* job = s->job;
    StrategyPass& pass = strategy_pass();
    for (int32_t e = 0; e < Num_encodings; e++) {
        const EncodingEntry& entry = encodings[e];
        if (!entry.enabled) continue;
        const char* name = entry.descriptor.name;
        if (DoUnique) {
            // A single-byte set that reads (or writes) every distinct byte (or character) of the
            // input as an earlier one did gives that one's results again.
            const uint64_t sig = decode ? pass.alphabet.decode_signature(e) : pass.alphabet.encode_signature(e);
            if (sig != 0 && pass.single_signatures.seen(sig)) continue;
        }
        int32_t errors = 0;
        if (pass.begin(decode, &entry.descriptor, s->input, s->input_len, job->scratchsize,
                       &errors) < 0)
            continue;  // not even the text between the errors fits: no strategy has a result
        if (DoUnique) {
            const uint64_t d = pass.digest();
            if (d != 0 && pass.single_digests.seen(d)) continue;
        }
        for (int32_t j = 0; j < count; j++) {
            // A result equal to an earlier strategy's in this pass is that one's repeat.
            if (skip_repeat(s, pass, j, ~uint32_t{0})) continue;
            int32_t n = pass.result(j, job->scratch, &errors);
            if (n < 0) continue;
            if (j == 0 && errors == 0) {
                // Strategies differ only where there are errors: a clean strict result is the
                // encoding's only one, whatever admission makes of it.
                admit_result(s, job->scratch, n, s->input, s->input_len, 0, op, name, nullptr,
                             nullptr);
                break;
            }
            admit_result(s, job->scratch, n, nullptr, 0, errors, op, name, nullptr,
                         strategy_names[j]);
        }
    }
}

void process_line(Job* job, const uint8_t* input, int32_t input_len) {
    SearchInput s = {job, input, input_len, 0, 1, 0};
    const int32_t is_utf8 = charconv_is_valid_utf8(input, input_len);
    result_seen_clear(job);
    StrategyPass& pass = strategy_pass();
    pass.cache.start_input();
    pass.single_digests.clear();
    pass.single_signatures.clear();
    pass.transcode_signatures.clear();
    pass.alphabet.start(input, input_len);
    pass.transcode_digests.clear();
    // In suggestion mode the search writes no JSON framing: the suggestions are the only output
    // of the input.
    if (OutFormat == FORMAT_JSON && !DoSuggest) emit_json_open(job, input, input_len);

    if (OpMode & OP_DECODE)
        single_step_stage(&s, 1, 18, charconv_decode_strategy_names, "decode");
    if ((OpMode & OP_ENCODE) && is_utf8) encode_stage(&s);
    if (OpMode & OP_TRANSCODE) transcode_stage(&s);

    if (DoSuggest)
        suggest_flush(job, input, input_len);
    else if (OutFormat == FORMAT_JSON)
        emit_json_close(job);
}
