// mojifix's output layouts: the repaired line, the candidate listing and the JSON record.
#include "layouts.h"

#include <cstdio>
#include <cstring>

#include "options.h"
#include "output.h"
#include "repair.h"

static void append_text(Job* job, const char* text) {
    output_append(job, text, int32_t(std::strlen(text)));
}

// A text as written in the lines layouts: as it is, or in the $HEX[...] notation when --hex is
// on and the bytes are not UTF-8.
static void emit_text(Job* job, const uint8_t* s, int32_t n) {
    if (Fix.hex && !charconv_is_valid_utf8(s, n)) {
        append_text(job, "$HEX[");
        static const char digits[] = "0123456789abcdef";
        for (int32_t i = 0; i < n; i++) {
            char pair[2] = {digits[s[i] >> 4], digits[s[i] & 15]};
            output_append(job, pair, 2);
        }
        append_text(job, "]");
    } else {
        output_append(job, s, n);
    }
}

static void emit_line_end(Job* job) {
    if (job->line_end == LINE_END_CRLF) append_text(job, "\r\n");
    else if (job->line_end == LINE_END_LF || Fix.arguments) append_text(job, "\n");
}

static void emit_cost(Job* job, int32_t cost) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%02d", cost / 100, cost % 100);
    append_text(job, buf);
}

static void emit_steps_words(Job* job, const RepairCandidate& c) {
    if (c.nsteps == 0) append_text(job, "unchanged");
    for (int32_t i = 0; i < c.nsteps; i++) {
        if (i > 0) append_text(job, ", ");
        append_text(job, c.steps[i].op == OP_ENCODE ? "encode " : "decode ");
        append_text(job, repair_encoding_name(c.steps[i]));
    }
}

static void emit_explanation(Job* job, const RepairCandidate& c, int32_t input_utf8) {
    char buf[512];
    int32_t n = repair_explain(c, input_utf8, buf, sizeof buf);
    output_append(job, buf, n);
}

static void emit_json_steps(Job* job, const RepairCandidate& c) {
    append_text(job, "\"steps\":[");
    for (int32_t i = 0; i < c.nsteps; i++) {
        append_text(job, i > 0 ? ",{\"op\":\"" : "{\"op\":\"");
        append_text(job, c.steps[i].op == OP_ENCODE ? "encode" : "decode");
        append_text(job, "\",\"enc\":\"");
        append_text(job, repair_encoding_name(c.steps[i]));
        append_text(job, "\"}");
    }
    append_text(job, "]");
}

// "output" (and "output_hex" when it is not UTF-8), "steps" and "cost" of one candidate.
static void emit_json_candidate(Job* job, const RepairResult& r, const RepairCandidate& c) {
    const uint8_t* text = candidate_text(r, c);
    append_text(job, "\"output\":");
    if (!emit_json_str(job, text, c.len)) {
        append_text(job, ",\"output_hex\":");
        emit_hex_str(job, text, c.len);
    }
    append_text(job, ",");
    emit_json_steps(job, c);
    append_text(job, ",\"cost\":");
    emit_cost(job, c.cost);
}

static void emit_json(Job* job, const uint8_t* input, int32_t len, const RepairResult& r) {
    append_text(job, "{\"input\":");
    emit_json_str(job, input, len);
    if (!r.input_utf8) {
        append_text(job, ",\"input_hex\":");
        emit_hex_str(job, input, len);
    }
    append_text(job, ",");
    emit_json_candidate(job, r, r.ranked[0]);
    if (Fix.explain) {
        char buf[512];
        repair_explain(r.ranked[0], r.input_utf8, buf, sizeof buf);
        append_text(job, ",\"explanation\":");
        emit_json_str(job, reinterpret_cast<const uint8_t*>(buf), int32_t(std::strlen(buf)));
    }
    if (Fix.top > 0) {
        append_text(job, ",\"candidates\":[");
        for (int32_t i = 0; i < r.count; i++) {
            append_text(job, i > 0 ? ",{" : "{");
            emit_json_candidate(job, r, r.ranked[i]);
            append_text(job, "}");
        }
        append_text(job, "]");
    }
    append_text(job, "}\n");
}

// [input: TEXT], then one line per candidate: cost, steps, text (and what happened).
static void emit_listing(Job* job, const uint8_t* input, int32_t len, const RepairResult& r) {
    append_text(job, "[input: ");
    emit_text(job, input, len);
    append_text(job, "]\n");
    for (int32_t i = 0; i < r.count; i++) {
        const RepairCandidate& c = r.ranked[i];
        char cost[32];
        std::snprintf(cost, sizeof cost, "%8d.%02d  ", c.cost / 100, c.cost % 100);
        append_text(job, cost);
        emit_steps_words(job, c);
        append_text(job, ": ");
        emit_text(job, candidate_text(r, c), c.len);
        if (Fix.explain) {
            append_text(job, "  (");
            emit_explanation(job, c, r.input_utf8);
            append_text(job, ")");
        }
        append_text(job, "\n");
    }
}

void fix_line(Job* job, const uint8_t* input, int32_t input_len) {
    RepairResult r = repair_line(input, input_len, Fix.top > 0 ? Fix.top : 1);
    if (Fix.format == FIX_FORMAT_JSON) {
        emit_json(job, input, input_len, r);
    } else if (Fix.top > 0) {
        emit_listing(job, input, input_len, r);
    } else {
        const RepairCandidate& c = r.ranked[0];
        emit_text(job, candidate_text(r, c), c.len);
        if (Fix.explain) {
            append_text(job, "\t");
            emit_explanation(job, c, r.input_utf8);
        }
        emit_line_end(job);
    }
}
