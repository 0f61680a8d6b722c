// The line rules of the stream path: where a line ends, which lines are inputs, which are skipped.
#include "line_split.h"

#include <cstring>

#include "args_input.h"

// A piece of an over-long line, passed on as it is.
static int pass_piece(uint32_t s, uint32_t next, int32_t kind, uint32_t* pos, LineEntry* line) {
    line->offset = s;
    line->length = int32_t(next - s);
    line->end = kind;
    *pos = next;
    return 1;
}

int next_line(LineSplitter* sp, uint8_t* data, uint32_t* pos, uint32_t end, int32_t at_end,
              LineEntry* line) {
    uint32_t s = *pos;
    while (s < end) {
        const void* found = std::memchr(data + s, '\n', end - s);
        const uint8_t* nl = static_cast<const uint8_t*>(found);
        if (sp->skipping) {
            // The rest of a line already counted as over-long.
            uint32_t next = nl != nullptr ? uint32_t(nl - data) + 1 : end;
            if (nl != nullptr || at_end) sp->skipping = 0;
            if (sp->conserve) return pass_piece(s, next, LINE_END_PASS_MORE, pos, line);
            if (nl == nullptr) break;
            s = next;
            continue;
        }
        uint32_t n = nl != nullptr ? uint32_t(nl - data) - s : end - s;
        uint32_t next = nl != nullptr ? s + n + 1 : end;
        if (nl == nullptr && !at_end) {
            // An unfinished line: carried while it may still become an input.
            if (n < uint32_t(sp->line_max)) {
                *pos = s;
                return 0;
            }
            sp->skipped++;
            sp->skipping = 1;
            if (sp->conserve) return pass_piece(s, end, LINE_END_PASS, pos, line);
            break;
        }
        if (n >= uint32_t(sp->line_max)) {
            sp->skipped++;
            if (sp->conserve) return pass_piece(s, next, LINE_END_PASS, pos, line);
            s = next;
            continue;
        }
        uint32_t len = n;
        int32_t ending = nl != nullptr ? LINE_END_LF : LINE_END_NONE;
        if (len > 0 && data[s + len - 1] == '\r') {
            len--;
            if (nl != nullptr) ending = LINE_END_CRLF;
            else if (sp->conserve) ending = LINE_END_CR;
        }
        if (nl == nullptr && len == 0 && ending == LINE_END_NONE) {  // an empty last line
            s = next;
            continue;
        }
        int32_t length = int32_t(len);
        if (sp->do_hex) length = hex_input_decode(data + s, length);
        line->offset = s;
        line->length = length;
        line->end = ending;
        *pos = next;
        return 1;
    }
    if (at_end) sp->skipping = 0;
    *pos = end;
    return 0;
}
