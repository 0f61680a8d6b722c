// What mojifix does to one line: fixes before the repair, the repair, fixes after it.
#include "line_policy.h"

#include <cstdlib>
#include <cstring>

LineWork* line_work_new() {
    LineWork* work = static_cast<LineWork*>(std::calloc(1, sizeof(LineWork)));
    if (work == nullptr) return nullptr;
    for (uint8_t*& b : work->buf) {
        b = static_cast<uint8_t*>(std::malloc(size_t(text_fix_room(LINE_POLICY_MAX))));
        if (b == nullptr) {
            line_work_free(work);
            return nullptr;
        }
    }
    return work;
}

void line_work_free(LineWork* work) {
    if (work == nullptr) return;
    for (uint8_t* b : work->buf) std::free(b);
    std::free(work);
}

namespace {

using fix_pass = int32_t (*)(const uint8_t*, int32_t, uint8_t*);

struct Pass {
    int32_t bit;
    fix_pass run;
};

// In this order: each pass sees what the ones before it made.
constexpr Pass BEFORE_REPAIR[] = {
    {TEXT_FIX_ESCAPES, fix_escapes},
    {TEXT_FIX_ENTITIES, fix_entities},
};
constexpr Pass AFTER_REPAIR[] = {
    {TEXT_FIX_LIGATURES, fix_ligatures}, {TEXT_FIX_WIDTH, fix_width},
    {TEXT_FIX_QUOTES, fix_quotes},       {TEXT_FIX_CONTROLS, fix_controls},
    {TEXT_FIX_LINE_BREAKS, fix_line_breaks}, {TEXT_FIX_NFC, fix_nfc},
};

// Runs the passes of `fixes` over (*text, *len), alternating between the two buffers (a pass
// never writes where it reads). *next is the buffer the next pass writes to.
template <size_t N>
void run_passes(const Pass (&passes)[N], int32_t fixes, const uint8_t** text, int32_t* len,
                LineWork* work, int32_t* next) {
    for (const Pass& p : passes) {
        if (!(fixes & p.bit)) continue;
        if (*len > LINE_POLICY_MAX) return;  // grown past the room of another pass
        uint8_t* out = work->buf[*next];
        *len = p.run(*text, *len, out);
        *text = out;
        *next ^= 1;
    }
}

}  // namespace

FixedLine fix_line_text(const LinePolicy& policy, const uint8_t* line, int32_t len,
                        LineWork* work) {
    const uint8_t* text = line;
    int32_t n = len;
    int32_t next = 0;
    bool fixing = policy.fixes != 0 && text_fix_needed(line, len, policy.fixes);
    if (fixing) run_passes(BEFORE_REPAIR, policy.fixes, &text, &n, work, &next);
    if (n > LINE_POLICY_MAX) {
        // References that grew the line past the engine's limit: it is written without repair.
        text = line;
        n = len;
    }
    FixedLine r;
    r.repair = repair_line(text, n, policy.top > 0 ? policy.top : 1, policy.scope, policy.page,
                           policy.file_page);
    const RepairCandidate& best = r.repair.ranked[0];
    r.text = candidate_text(r.repair, best);
    r.len = best.len;
    if (policy.fixes != 0 && text_fix_needed(r.text, r.len, policy.fixes)) {
        // The engine's text lives in its own memory; the buffer the passes write next is free.
        run_passes(AFTER_REPAIR, policy.fixes, &r.text, &r.len, work, &next);
    }
    r.changed = r.len != len || (len > 0 && std::memcmp(r.text, line, size_t(len)) != 0);
    return r;
}
