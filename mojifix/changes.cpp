// --check and --diff: the changed lines, their numbers and what changed in them.
#include "changes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "layouts.h"
#include "options.h"
#include "output.h"

namespace {

const char RED[] = "\033[1;31m";
const char GREEN[] = "\033[1;32m";
const char CYAN[] = "\033[36m";
const char BOLD[] = "\033[1m";
const char RESET[] = "\033[0m";

void text(Job* job, const char* s) { output_append(job, s, int32_t(std::strlen(s))); }

void number(Job* job, int64_t n) {
    char buf[24];
    output_append(job, buf, std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(n)));
}

// The text with its middle [prefix, len - suffix) in `color` when colour is on.
void highlighted(Job* job, const uint8_t* s, int32_t len, int32_t prefix, int32_t suffix,
                 const char* color) {
    if (!Run.color) {
        output_append(job, s, len);
        return;
    }
    output_append(job, s, prefix);
    text(job, color);
    output_append(job, s + prefix, len - prefix - suffix);
    text(job, RESET);
    output_append(job, s + len - suffix, suffix);
}

bool continuation(uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

void common_ends(const uint8_t* a, int32_t a_len, const uint8_t* b, int32_t b_len,
                 int32_t* prefix, int32_t* suffix) {
    int32_t shorter = a_len < b_len ? a_len : b_len;
    int32_t p = 0;
    while (p < shorter && a[p] == b[p]) p++;
    // Back to the start of a character, so that no sequence is split by the highlight.
    while (p > 0 && ((p < a_len && continuation(a[p])) || (p < b_len && continuation(b[p])))) p--;
    int32_t s = 0;
    while (s < shorter - p && a[a_len - 1 - s] == b[b_len - 1 - s]) s++;
    while (s > 0 && (continuation(a[a_len - s]) || continuation(b[b_len - s]))) s--;
    *prefix = p;
    *suffix = s;
}

bool color_wanted(int32_t color_option) {
    if (color_option == FIX_COLOR_ALWAYS) return true;
    if (color_option == FIX_COLOR_NEVER) return false;
    const char* no_color = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    if (no_color != nullptr && *no_color != '\0') return false;
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
    return isatty(STDOUT_FILENO) != 0;
}

void emit_change(Job* job, const uint8_t* before, int32_t before_len, const uint8_t* after,
                 int32_t after_len, int64_t line, int32_t end, int32_t after_end) {
    int32_t prefix, suffix;
    common_ends(before, before_len, after, after_len, &prefix, &suffix);
    if (Fix.mode == FIX_MODE_CHECK) {
        text(job, Run.name);
        text(job, ":");
        number(job, line);
        text(job, ": ");
        highlighted(job, before, before_len, prefix, suffix, RED);
        text(job, " \xE2\x86\x92 ");  // →
        highlighted(job, after, after_len, prefix, suffix, GREEN);
        text(job, "\n");
        return;
    }
    // A hunk of a unified diff without context, each with its file header, so that any hunk
    // applies alone (patch -p0) and the records of parallel workers need no shared state.
    const char* eol = end == LINE_END_CRLF ? "\r\n" : end == LINE_END_CR ? "\r" : "\n";
    const char* no_eol = end == LINE_END_NONE ? "\\ No newline at end of file\n" : "";
    const char* after_eol = after_end == LINE_END_CRLF ? "\r\n" : after_end == LINE_END_CR ? "\r" : "\n";
    if (Run.color) text(job, BOLD);
    text(job, "--- ");
    text(job, Run.name);
    text(job, "\n+++ ");
    text(job, Run.name);
    text(job, "\n");
    if (Run.color) text(job, RESET);
    if (Run.color) text(job, CYAN);
    text(job, "@@ -");
    number(job, line);
    text(job, " +");
    number(job, line);
    text(job, " @@\n");
    if (Run.color) text(job, RESET);
    text(job, "-");
    highlighted(job, before, before_len, prefix, suffix, RED);
    text(job, eol);
    text(job, no_eol);
    text(job, "+");
    highlighted(job, after, after_len, prefix, suffix, GREEN);
    text(job, after_eol);
    text(job, no_eol);
}
