// Reference copy (simple loops, kept for differential tests): Decoding of the single-byte code pages through their 256-entry tables.
#include "decode_internal.h"
#include "charconv_reference.h"

namespace charconv_ref {

int32_t single_byte_decode(const uint32_t* to_unicode, const uint8_t* in, int32_t len,
                           decode_sink& sink, int32_t strategy, int32_t* errors) {
    for (int32_t i = 0; i < len; ++i) {
        uint32_t v = to_unicode[in[i]];
        // U+FFFD marks a byte the code page leaves undefined; U+FFFF is read the same way.
        if ((v & ~2u) == 0xFFFD) {
            if (!sink_put_undecodable_byte(sink, strategy, in[i], errors)) return -1;
        } else if (!sink_put_codepoint(sink, v)) {
            return -1;
        }
    }
    return sink.pos;
}

}  // namespace charconv_ref
