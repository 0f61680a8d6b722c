// Mojibake suggestions: scoring results as candidate repairs and keeping the ten best per input.
#include "suggest.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "charconv.h"
#include "options.h"
#include "output.h"

namespace {

// Characters that almost never belong to a repaired text: the replacement character, C0 and C1
// controls (tab excepted), box drawing and geometric shapes, private use, specials and everything
// beyond the Basic Multilingual Plane.
bool is_bad(uint32_t cp) {
    return cp == 0xFFFD || (cp < 0x20 && cp != 0x09) || (cp >= 0x7F && cp <= 0x9F) ||
           (cp >= 0x2500 && cp <= 0x25FF) || (cp >= 0xE000 && cp <= 0xF8FF) || cp > 0xFFEF;
}

struct ScriptRange {
    uint32_t first, last;
    int32_t script;
};

// Letters of one writing system; a text mixing several is likely a misreading.
constexpr ScriptRange script_ranges[] = {
    {0x00C0, 0x024F, 0},  // Latin (the multiplication and division signs excepted below)
    {0x0370, 0x03FF, 1},  // Greek
    {0x0400, 0x04FF, 2},  // Cyrillic
    {0x0530, 0x058F, 3},  // Armenian
    {0x0590, 0x05FF, 4},  // Hebrew
    {0x0600, 0x06FF, 5},  // Arabic
    {0x0900, 0x0DFF, 6},  // Indic
    {0x0E00, 0x0E7F, 7},  // Thai
    {0x3040, 0x30FF, 8},  // Kana
    {0x4E00, 0x9FFF, 9},  // CJK ideographs
    {0xAC00, 0xD7AF, 10}, // Hangul
};

// The script of a code point, or -1.
int32_t script_of(uint32_t cp) {
    if (cp == 0xD7 || cp == 0xF7) return -1;
    for (const ScriptRange& r : script_ranges)
        if (cp >= r.first && cp <= r.last) return r.script;
    return -1;
}

bool is_ascii_alnum(uint32_t cp) {
    return (cp >= '0' && cp <= '9') || (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z');
}

// Copies a label into a zero-filled field of `size` bytes, cut so that it stays NUL-terminated.
void copy_label(char* field, size_t size, const char* label) {
    if (label == nullptr) return;
    size_t len = std::strlen(label);
    if (len > size - 1) len = size - 1;
    std::memcpy(field, label, len);
}

void append_text(Job* job, const char* text) {
    output_append(job, text, static_cast<int32_t>(std::strlen(text)));
}

void flush_lines(Job* job, const uint8_t* input, int32_t input_len) {
    // The header stands even without --verbose: a ranking means nothing without its input.
    append_text(job, "[input: ");
    emit_data(job, input, input_len, DoHex);
    append_text(job, "]\n");
    for (int32_t i = 0; i < job->suggcount; i++) {
        const Suggestion& s = job->sugg[i];
        // The slot's cut fields (15 + 63 + 63 + 31 characters) always fit.
        char label[256];
        int len = std::snprintf(label, sizeof label, "  %4d  %s %s", s.score, s.op, s.enc);
        if (s.target[0] != '\0')
            len += std::snprintf(label + len, sizeof label - len, " -> %s", s.target);
        if (s.errors && s.strategy[0] != '\0')
            len += std::snprintf(label + len, sizeof label - len, " (%s)", s.strategy);
        output_append(job, label, len);
        append_text(job, ": ");
        emit_data(job, s.output, s.output_len, DoHex);
        append_text(job, "\n");
    }
}

// One JSON array per input, one object per suggestion. The labels are registry and table names
// and need no escaping. A stored output or an input that is not UTF-8 comes out of emit_json_str
// with escapes in place of its stray bytes, so its exact bytes follow in hex.
void flush_json(Job* job, const uint8_t* input, int32_t input_len) {
    const bool input_utf8 = charconv_is_valid_utf8(input, input_len) != 0;
    append_text(job, "[");
    for (int32_t i = 0; i < job->suggcount; i++) {
        const Suggestion& s = job->sugg[i];
        append_text(job, i == 0 ? "{\"input\":" : ",{\"input\":");
        emit_json_str(job, input, input_len);
        if (!input_utf8) {
            append_text(job, ",\"input_hex\":");
            emit_hex_str(job, input, input_len);
        }
        char label[256];
        int len = std::snprintf(label, sizeof label, ",\"score\":%d,\"op\":\"%s\",\"enc\":\"%s\"",
                                s.score, s.op, s.enc);
        if (s.target[0] != '\0')
            len += std::snprintf(label + len, sizeof label - len, ",\"target\":\"%s\"", s.target);
        output_append(job, label, len);
        append_text(job, ",\"output\":");
        // The cut to 512 bytes can fall inside a UTF-8 sequence.
        if (!emit_json_str(job, s.output, s.output_len)) {
            append_text(job, ",\"output_hex\":");
            emit_hex_str(job, s.output, s.output_len);
        }
        append_text(job, "}");
    }
    append_text(job, "]\n");
}

void flush_tsv(Job* job, const uint8_t* input, int32_t input_len) {
    for (int32_t i = 0; i < job->suggcount; i++) {
        const Suggestion& s = job->sugg[i];
        output_append(job, input, input_len);
        append_text(job, "\t");
        emit_hex_str(job, input, input_len);
        char label[256];
        int len = std::snprintf(label, sizeof label, "\t%d\t%s\t%s\t%s\t%s\t", s.score, s.op,
                                s.enc, s.target, s.strategy);
        output_append(job, label, len);
        output_append(job, s.output, s.output_len);
        append_text(job, "\t");
        emit_hex_str(job, s.output, s.output_len);
        append_text(job, "\n");
    }
}

}  // namespace

int32_t suggest_score(const uint8_t* result, int32_t result_len, int32_t input_len,
                      int32_t errors) {
    if (result_len <= 0 || !charconv_is_valid_utf8(result, result_len)) return 0;

    // 64-bit counts: a result of 0x340000 bytes may hold that many characters, and 1000 times
    // that does not fit 32 bits.
    int64_t n = 0, bad = 0, alnum = 0, letters = 0, other = 0;
    uint32_t scripts = 0;
    for (int32_t at = 0; at < result_len;) {
        int32_t consumed = 0;
        uint32_t cp = charconv_utf8_decode(result + at, result_len - at, &consumed);
        if (consumed <= 0) return 0;
        at += consumed;
        n++;
        if (is_bad(cp)) {
            bad++;
        } else if (cp <= 0x7F) {
            if (is_ascii_alnum(cp)) alnum++;
        } else if (int32_t script = script_of(cp); script >= 0) {
            letters++;
            scripts |= 1u << script;
        } else {
            other++;
        }
    }

    int64_t s = 1000 - 3 * (1000 * bad / n);
    if (other + letters > 0) s -= 700 * other / (other + letters);
    int32_t present = std::popcount(scripts);
    if (present > 1) s -= 250 * (present - 1);
    s -= 400 * (n - alnum - letters) / n;
    if (s <= 0) return 0;

    int32_t score = s > 1000 ? 1000 : static_cast<int32_t>(s);
    if (errors) score >>= 2;
    if (input_len > 0) {
        if (4 * int64_t(result_len) < input_len) score >>= 2;  // much shorter than the input
        if (input_len < n) score >>= 2;  // more characters than the input has bytes
    }
    return score;
}

void suggest_insert(Job* job, int32_t score, const uint8_t* result, int32_t result_len,
                    const char* op, const char* enc, const char* target, const char* strategy,
                    int32_t errors) {
    Suggestion* slots = job->sugg;
    if (job->suggcount == JOB_SUGGSIZE && slots[JOB_SUGGSIZE - 1].score >= score) return;

    int32_t p = job->suggcount < JOB_SUGGSIZE - 1 ? job->suggcount : JOB_SUGGSIZE - 1;
    while (p > 0 && slots[p - 1].score < score) {
        slots[p] = slots[p - 1];
        p--;
    }

    Suggestion& s = slots[p];
    std::memset(&s, 0, sizeof s);
    s.score = score;
    s.output_len = result_len < SUGGEST_OUTPUT_MAX ? result_len : SUGGEST_OUTPUT_MAX;
    s.errors = errors;
    copy_label(s.op, sizeof s.op, op);
    copy_label(s.enc, sizeof s.enc, enc);
    copy_label(s.target, sizeof s.target, target);
    copy_label(s.strategy, sizeof s.strategy, strategy);
    if (s.output_len > 0) std::memcpy(s.output, result, size_t(s.output_len));
    if (job->suggcount < JOB_SUGGSIZE) job->suggcount++;
}

void suggest_flush(Job* job, const uint8_t* input, int32_t input_len) {
    if (job->suggcount == 0) {
        // JSON keeps one line per input, so that the output lines up with the input.
        if (OutFormat == FORMAT_JSON) append_text(job, "[]\n");
        return;
    }
    switch (OutFormat) {
        case FORMAT_JSON:
            flush_json(job, input, input_len);
            break;
        case FORMAT_TSV:
            flush_tsv(job, input, input_len);
            break;
        default:
            flush_lines(job, input, input_len);
    }
    job->suggcount = 0;
}
