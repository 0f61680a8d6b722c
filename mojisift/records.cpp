// The record layouts of the three output formats: lines (plain and verbose), JSON Lines and TSV.
#include "records.h"

#include <cstdio>
#include <cstring>

#include "charconv.h"
#include "collect.h"
#include "options.h"
#include "output.h"
#include "suggest.h"

static void append_text(Job* job, const char* text) {
    output_append(job, text, static_cast<int32_t>(std::strlen(text)));
}

static void emit_json_label(Job* job, const char* label) {
    emit_json_str(job, reinterpret_cast<const uint8_t*>(label),
                  static_cast<int32_t>(std::strlen(label)));
}

static void emit_json_record(Job* job, const uint8_t* result, int32_t result_len, const char* op,
                             const char* enc, const char* target, const char* strategy) {
    append_text(job, "{\"op\":");
    emit_json_label(job, op);
    append_text(job, ",\"enc\":");
    emit_json_label(job, enc);
    if (target != nullptr) {
        append_text(job, ",\"target\":");
        emit_json_label(job, target);
    }
    if (strategy != nullptr) {
        append_text(job, ",\"strategy\":");
        emit_json_label(job, strategy);
    }
    append_text(job, ",\"output\":");
    // The JSON string of a result that is not UTF-8 carries escapes in place of the stray bytes;
    // the hex form keeps the bytes themselves.
    if (!emit_json_str(job, result, result_len)) {
        append_text(job, ",\"output_hex\":");
        emit_hex_str(job, result, result_len);
    }
    append_text(job, "}");
}

static void emit_tsv_record(Job* job, const uint8_t* input, int32_t input_len,
                            const uint8_t* result, int32_t result_len, const char* op,
                            const char* enc, const char* target, const char* strategy) {
    // The raw columns are not escaped: the hex columns are the reliable form of the data.
    output_append(job, input, input_len);
    append_text(job, "\t");
    emit_hex_str(job, input, input_len);
    append_text(job, "\t");
    append_text(job, op);
    append_text(job, "\t");
    append_text(job, enc);
    append_text(job, "\t");
    if (target != nullptr) append_text(job, target);
    append_text(job, "\t");
    if (strategy != nullptr) append_text(job, strategy);
    append_text(job, "\t");
    output_append(job, result, result_len);
    append_text(job, "\t");
    emit_hex_str(job, result, result_len);
    append_text(job, "\n");
}

// The verbose form's lead: the input before its first result, then the result's label. Kept out
// of line so the plain form's path takes no stack frame for the label.
[[gnu::noinline]] static void emit_verbose_lead(Job* job, const uint8_t* input, int32_t input_len,
                                                const char* op, const char* enc,
                                                const char* target, const char* strategy,
                                                int32_t errors, int32_t first) {
    if (first) {
        append_text(job, "[input: ");
        emit_data(job, input, input_len, DoHex);
        append_text(job, "]\n");
    }
    // Labels are registry and strategy names (chain labels at most 95 bytes): they fit.
    char label[256];
    int len = std::snprintf(label, sizeof label, "  %s %s", op, enc);
    if (target != nullptr && len < int(sizeof label))
        len += std::snprintf(label + len, sizeof label - len, " -> %s", target);
    if (errors && strategy != nullptr && len < int(sizeof label))
        len += std::snprintf(label + len, sizeof label - len, " (%s)", strategy);
    if (len > int(sizeof label) - 1) len = int(sizeof label) - 1;
    output_append(job, label, len);
    append_text(job, ": ");
}

static void emit_lines_record(Job* job, const uint8_t* input, int32_t input_len,
                              const uint8_t* result, int32_t result_len, const char* op,
                              const char* enc, const char* target, const char* strategy,
                              int32_t errors, int32_t first) {
    if (DoVerbose)
        emit_verbose_lead(job, input, input_len, op, enc, target, strategy, errors, first);
    emit_data_line(job, result, result_len, DoHex);
}

void emit_other_record(Job* job, const uint8_t* input, int32_t input_len, const uint8_t* result,
                       int32_t result_len, const char* op, const char* enc, const char* target,
                       const char* strategy, int32_t errors, int32_t first) {
    if (DoSuggest) {
        // Ranked instead of written; suggest_flush writes the best at the end of the input.
        int32_t score = suggest_score(result, result_len, input_len, errors);
        if (score > 0)
            suggest_insert(job, score, result, result_len, op, enc, target, strategy, errors);
        return;
    }
    switch (OutFormat) {
        case FORMAT_JSON:
            emit_json_record(job, result, result_len, op, enc, target, strategy);
            break;
        case FORMAT_TSV:
            emit_tsv_record(job, input, input_len, result, result_len, op, enc, target, strategy);
            break;
        case FORMAT_RECORDS:
            collect_record(result, result_len, op, enc, target, strategy, errors);
            break;
        default:
            emit_lines_record(job, input, input_len, result, result_len, op, enc, target,
                              strategy, errors, first);
    }
}

void emit_json_open(Job* job, const uint8_t* input, int32_t input_len) {
    append_text(job, "{\"input\":");
    emit_json_str(job, input, input_len);
    append_text(job, ",\"input_hex\":");
    emit_hex_str(job, input, input_len);
    append_text(job, ",\"results\":[");
}

void emit_json_close(Job* job) { append_text(job, "]}\n"); }
