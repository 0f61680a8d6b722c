// ISO-2022-JP (RFC 1468): ASCII, JIS X 0201 Roman and JIS X 0208, switched by escape sequences.
#include "cjk_decode_internal.h"

namespace {

enum class jis_state { ascii, roman, jis0208 };

}  // namespace

int32_t iso2022jp_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                              int32_t* errors) {
    jis_state state = jis_state::ascii;  // every call starts in ASCII
    int32_t i = 0;
    while (i < len) {
        const uint8_t b = in[i];
        if (b == 0x1B) {
            if (len - i >= 3) {
                const uint8_t e1 = in[i + 1];
                const uint8_t e2 = in[i + 2];
                bool known = true;
                if (e1 == 0x28 && e2 == 0x42) {
                    state = jis_state::ascii;  // ESC ( B
                } else if (e1 == 0x28 && e2 == 0x4A) {
                    state = jis_state::roman;  // ESC ( J
                } else if (e1 == 0x24 && (e2 == 0x40 || e2 == 0x42)) {
                    state = jis_state::jis0208;  // ESC $ @ (JIS C 6226-1978) and ESC $ B, read alike
                } else {
                    known = false;
                }
                if (known) {
                    i += 3;
                    continue;
                }
            }
            // Any other escape: the ESC alone is undecodable, what follows is read in the
            // current state.
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
            ++i;
            continue;
        }
        if (state == jis_state::jis0208) {
            // Only pairs of 0x21-0x7E decode here; spaces and line ends included, everything
            // else is undecodable.
            if (i + 1 < len && b >= 0x21 && b <= 0x7E && in[i + 1] >= 0x21 && in[i + 1] <= 0x7E) {
                const uint32_t cp = jis0208_decode[(b - 0x21) * 94 + (in[i + 1] - 0x21)];
                if (cp != 0) {
                    if (!sink_put_codepoint_fast(sink, cp)) return -1;
                    i += 2;
                    continue;
                }
            }
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
            ++i;
            continue;
        }
        if (b >= 0x80) {
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
        } else if (b != 0x5C && b != 0x7E) {
            // A run up to the next escape (or, in JIS X 0201 Roman, the next yen sign or
            // overline) is copied in one piece.
            const uint8_t s = state == jis_state::roman ? 0x5C : 0x1B;
            const uint8_t t = state == jis_state::roman ? 0x7E : 0x1B;
            const int32_t k = copy_plain_run(in + i, len - i, sink.out + sink.pos, sink.size - sink.pos, 0x1B, s, t);
            if (k == 0) return -1;  // no room for the byte
            i += k;
            sink.pos += k;
            continue;
        } else {
            // Control bytes, SO and SI among them, pass unchanged.
            uint32_t cp = b;
            if (state == jis_state::roman && b == 0x5C) cp = 0x00A5;
            if (state == jis_state::roman && b == 0x7E) cp = 0x203E;
            if (!sink_put_codepoint_fast(sink, cp)) return -1;
        }
        ++i;
    }
    // Ending outside ASCII is not reported.
    return sink.pos;
}
