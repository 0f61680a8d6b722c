// CESU-8: UTF-8 in which a supplementary character is a surrogate pair, each half in three bytes.
#include "decode_internal.h"
#include "utf8_inline.h"

namespace {

bool in_range(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

}  // namespace

int32_t cesu8_decode(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                     int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        // Valid UTF-8 (no surrogate half among it) is copied as it stands, each run in one piece.
        const int32_t run = utf8_valid_prefix(in + i, len - i);
        if (run > 0) {
            if (run > sink.size - sink.pos) return -1;
            std::memcpy(sink.out + sink.pos, in + i, static_cast<size_t>(run));
            sink.pos += run;
            i += run;
            if (i == len) break;
        }
        const uint8_t* p = in + i;
        if (len - i >= 6 && p[0] == 0xED && in_range(p[1], 0xA0, 0xAF) && in_range(p[2], 0x80, 0xBF) &&
            p[3] == 0xED && in_range(p[4], 0xB0, 0xBF) && in_range(p[5], 0x80, 0xBF)) {
            uint32_t high = ((p[1] & 0x0Fu) << 6) | (p[2] & 0x3Fu);
            uint32_t low = ((p[4] & 0x0Fu) << 6) | (p[5] & 0x3Fu);
            if (!sink_put_codepoint_fast(sink, 0x10000 + ((high << 10) | low))) return -1;
            i += 6;
            continue;
        }
        // Everything else reads as UTF-8: valid sequences (four-byte ones included) are copied,
        // and a lone surrogate half is one undecodable unit of three bytes.
        int32_t n;
        if (utf8_decode_inline(p, len - i, &n) != 0xFFFFFFFFu) {
            if (!sink_put(sink, p, n)) return -1;
        } else if (!sink_put_undecodable_byte(sink, strategy, p[0], errors)) {
            return -1;
        }
        i += n > 0 ? n : 1;
    }
    return sink.pos;
}
