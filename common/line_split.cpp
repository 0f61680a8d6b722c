// The line rules of the stream path: where a line ends, which lines are inputs, which are skipped.
#include "line_split.h"

#include <cstring>

#include "args_input.h"

int next_line(LineSplitter* sp, uint8_t* data, uint32_t* pos, uint32_t end, int32_t at_end,
              LineEntry* line) {
    uint32_t s = *pos;
    while (s < end) {
        const void* found = std::memchr(data + s, '\n', end - s);
        const uint8_t* nl = static_cast<const uint8_t*>(found);
        if (sp->skipping) {
            // The rest of a line already counted as over-long.
            if (nl == nullptr) break;
            sp->skipping = 0;
            s = uint32_t(nl - data) + 1;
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
            break;
        }
        if (n >= uint32_t(sp->line_max)) {
            sp->skipped++;
            s = next;
            continue;
        }
        uint32_t len = n;
        int32_t ending = nl != nullptr ? LINE_END_LF : LINE_END_NONE;
        if (len > 0 && data[s + len - 1] == '\r') {
            len--;
            if (nl != nullptr) ending = LINE_END_CRLF;
        }
        if (nl == nullptr && len == 0) {  // an empty last line without a line end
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
