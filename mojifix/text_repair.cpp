// A whole text in memory repaired as the program repairs a stream of it.
#include "text_repair.h"

#include <cstring>

#include "job.h"
#include "line_split.h"
#include "stream_input.h"

namespace {

// The splitter's offsets are 32-bit: a larger text is taken in pieces that end after a LF.
constexpr size_t PIECE_MAX = size_t(1) << 30;

// The end is written apart from the repaired text, so the line-break fix has to be applied here
// too: with its bit set CR LF and a lone CR become LF, otherwise each is kept. A last line without
// an end gets nothing.
void append_line_end(int32_t end, int32_t fixes, std::string* out) {
    bool lf_only = (fixes & TEXT_FIX_LINE_BREAKS) != 0;
    switch (end) {
        case LINE_END_LF: *out += '\n'; break;
        case LINE_END_CRLF: *out += lf_only ? "\n" : "\r\n"; break;
        case LINE_END_CR: *out += lf_only ? '\n' : '\r'; break;
        default: break;
    }
}

// Appends to out without clearing it. The splitter starts afresh on each call, so a piece must not
// stop inside a line or between CR and LF.
void fix_piece(const LinePolicy& policy, const uint8_t* data, uint32_t n, LineWork* work,
               std::string* out) {
    LineSplitter splitter = {READ_LINE_MAX, 0, 0, 0, 1};
    uint8_t* bytes = const_cast<uint8_t*>(data);  // written only when do_hex is set
    uint32_t pos = 0;
    LineEntry line;
    while (next_line(&splitter, bytes, &pos, n, 1, &line)) {
        const uint8_t* text = data + line.offset;
        // Passed-through bytes are copied as they stand and get no line end added.
        if (line.end == LINE_END_PASS || line.end == LINE_END_PASS_MORE) {
            out->append(reinterpret_cast<const char*>(text), size_t(line.length));
            continue;
        }
        FixedLine fixed = fix_line_text(policy, text, line.length, work);
        out->append(reinterpret_cast<const char*>(fixed.text), size_t(fixed.len));
        append_line_end(line.end, policy.fixes, out);
    }
}

}  // namespace

void fix_text_buffer(const LinePolicy& policy, const uint8_t* data, size_t n, LineWork* work,
                     std::string* out) {
    while (n > PIECE_MAX) {
        // Cutting after the last LF within the limit keeps lines whole and each piece's size
        // within 32 bits.
        const void* lf = memrchr(data, '\n', PIECE_MAX);
        size_t take;
        if (lf != nullptr) {
            take = size_t(static_cast<const uint8_t*>(lf) - data) + 1;
            fix_piece(policy, data, uint32_t(take), work, out);
        } else {
            // A line longer than a piece is over-long: passed through up to its LF.
            const void* end = std::memchr(data + PIECE_MAX, '\n', n - PIECE_MAX);
            // The first PIECE_MAX bytes hold no LF, so the search starts after them. Without any
            // LF the rest is taken and n drops to 0.
            take = end != nullptr ? size_t(static_cast<const uint8_t*>(end) - data) + 1 : n;
            out->append(reinterpret_cast<const char*>(data), take);
        }
        data += take;
        n -= take;
    }
    // Takes what is left, at most PIECE_MAX bytes and possibly none.
    fix_piece(policy, data, uint32_t(n), work, out);
}

// Returns the TEXT_FIX_ bits for a name, or 0 when it is unknown. Case matters.
int32_t text_fix_named(const char* name) {
    static const struct {
        const char* name;
        int32_t bit;
    } names[] = {
        {"entities", TEXT_FIX_ENTITIES}, {"escapes", TEXT_FIX_ESCAPES},
        {"ligatures", TEXT_FIX_LIGATURES}, {"width", TEXT_FIX_WIDTH},
        {"quotes", TEXT_FIX_QUOTES}, {"nfc", TEXT_FIX_NFC},
        {"controls", TEXT_FIX_CONTROLS}, {"line-breaks", TEXT_FIX_LINE_BREAKS},
        {"all", TEXT_FIX_ALL},
    };
    for (const auto& n : names) {
        size_t i = 0;
        for (; n.name[i] != '\0' && name[i] != '\0'; i++) {
            // An underscore counts as a hyphen, so "line_breaks" and "line-breaks" both give 128.
            char c = name[i] == '_' ? '-' : name[i];
            if (c != n.name[i]) break;
        }
        // Both strings must end together, so a prefix such as "line" does not match.
        if (n.name[i] == '\0' && name[i] == '\0') return n.bit;
    }
    return 0;
}
