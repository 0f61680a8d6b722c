// mojifix's output layouts: the repaired line, the candidate listing and the JSON record.
#include "layouts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "changes.h"
#include "line_policy.h"
#include "options.h"
#include "output.h"
#include "repair.h"

FixRun Run = {"-", 0, 0, nullptr, -1, -1};
std::atomic<int64_t> Lines_changed{0};
std::atomic<int64_t> Lines_unencodable{0};

namespace {

// A worker's memory: the line policy's buffers and room for a line in the --to encoding.
struct FixState {
    LineWork* work;
    uint8_t* encoded;
    int32_t encoded_size;
};

// Bytes of the --to form of n bytes of UTF-8 at most (UTF-32 takes four for each ASCII byte).
constexpr int32_t encoded_room(int32_t n) { return 4 * n + 16; }

}  // namespace

void* fix_state_new() {
    FixState* s = static_cast<FixState*>(std::calloc(1, sizeof(FixState)));
    if (s == nullptr) return nullptr;
    s->work = line_work_new();
    s->encoded_size = encoded_room(text_fix_room(LINE_POLICY_MAX) + 2) + text_fix_room(LINE_POLICY_MAX) + 2;
    s->encoded = static_cast<uint8_t*>(std::malloc(size_t(s->encoded_size)));
    if (s->work == nullptr || s->encoded == nullptr) {
        fix_state_free(s);
        return nullptr;
    }
    return s;
}

void fix_state_free(void* state) {
    FixState* s = static_cast<FixState*>(state);
    if (s == nullptr) return;
    line_work_free(s->work);
    std::free(s->encoded);
    std::free(s);
}

static void append_text(Job* job, const char* text) {
    output_append(job, text, int32_t(std::strlen(text)));
}

// A text as written in the lines layouts: as it is, or in the $HEX[...] notation when --hex is
// on and the bytes are not UTF-8.
static void emit_text(Job* job, const uint8_t* s, int32_t n) {
    // A LF or CR written raw would end a line of its own, so it takes the notation too.
    if (Fix.hex && n > 0 &&
        (!charconv_is_valid_utf8(s, n) || std::memchr(s, '\n', size_t(n)) != nullptr ||
         std::memchr(s, '\r', size_t(n)) != nullptr)) {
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

// The bytes in the --to encoding (the strict form, or '?' for what it cannot hold).
static void emit_encoded(Job* job, const uint8_t* s, int32_t n) {
    FixState* state = static_cast<FixState*>(job->state);
    int32_t errors = 0;
    int32_t m = charconv_encode(Run.to, s, n, state->encoded, state->encoded_size, 0, &errors);
    if (m < 0) {
        Lines_unencodable.fetch_add(1, std::memory_order_relaxed);
        m = charconv_encode(Run.to, s, n, state->encoded, state->encoded_size, 1, &errors);
    }
    if (m > 0) output_append(job, state->encoded, m);
}

// The line end an input came with (a text gets a LF); the line-break fix makes each one a LF.
static const char* line_end_text(int32_t end) {
    if (Run.texts) return "\n";
    bool lf_only = (Fix.fixes & TEXT_FIX_LINE_BREAKS) != 0;
    switch (end) {
        case LINE_END_LF: return "\n";
        case LINE_END_CRLF: return lf_only ? "\n" : "\r\n";
        case LINE_END_CR: return lf_only ? "\n" : "\r";
        default: return "";
    }
}

// The repaired line and its line end, as they are or in the --to encoding.
static void emit_repaired(Job* job, const uint8_t* text, int32_t len, const char* end) {
    if (Run.to == nullptr) {
        emit_text(job, text, len);
        append_text(job, end);
        return;
    }
    FixState* state = static_cast<FixState*>(job->state);
    int32_t end_len = int32_t(std::strlen(end));
    // The line end joins the text, so that the encoder sees one string (UTF-16 and UTF-32 have
    // their own line feeds). The policy's buffers have room for it.
    uint8_t* joined = state->encoded + state->encoded_size - (len + end_len);
    std::memmove(joined, text, size_t(len));
    std::memcpy(joined + len, end, size_t(end_len));
    int32_t errors = 0;
    int32_t room = state->encoded_size - (len + end_len);
    int32_t m = charconv_encode(Run.to, joined, len + end_len, state->encoded, room, 0, &errors);
    if (m < 0) {
        Lines_unencodable.fetch_add(1, std::memory_order_relaxed);
        m = charconv_encode(Run.to, joined, len + end_len, state->encoded, room, 1, &errors);
    }
    if (m > 0) output_append(job, state->encoded, m);
}

void fix_line(Job* job, const uint8_t* input, int32_t input_len) {
    if (job->line_end == LINE_END_PASS || job->line_end == LINE_END_PASS_MORE) {
        // A piece of an over-long line: written as it came.
        if (Fix.mode != FIX_MODE_REPAIR) return;
        if (Run.to != nullptr) emit_encoded(job, input, input_len);
        else output_append(job, input, input_len);
        return;
    }
    FixState* state = static_cast<FixState*>(job->state);
    LinePolicy policy = fix_line_policy();
    policy.page = Run.mend_page;
    policy.file_page = Run.raw_page;
    FixedLine fixed = fix_line_text(policy, input, input_len, state->work);
    const RepairResult& r = fixed.repair;
    // The line-break fix changes a CR LF or CR line end to LF.
    int32_t end_after = job->line_end;
    if ((Fix.fixes & TEXT_FIX_LINE_BREAKS) && (end_after == LINE_END_CRLF || end_after == LINE_END_CR))
        end_after = LINE_END_LF;
    bool changed = fixed.changed || end_after != job->line_end;
    if (changed) Lines_changed.fetch_add(1, std::memory_order_relaxed);
    if (Fix.mode != FIX_MODE_REPAIR) {
        if (changed)
            emit_change(job, input, input_len, fixed.text, fixed.len, job->line_number,
                        job->line_end, end_after);
    } else if (Fix.format == FIX_FORMAT_JSON) {
        emit_json(job, input, input_len, r);
    } else if (Fix.top > 0) {
        emit_listing(job, input, input_len, r);
    } else if (Fix.explain) {
        emit_text(job, fixed.text, fixed.len);
        append_text(job, "\t");
        emit_explanation(job, r.ranked[0], r.input_utf8);
        append_text(job, "\n");
    } else {
        emit_repaired(job, fixed.text, fixed.len, line_end_text(job->line_end));
    }
}
