// The CESU-8 encoder: UTF-8, except that supplementary characters become their UTF-16 surrogate
// pair, each half written as a 3-byte sequence (6 bytes in all).
#include "charconv.h"
#include "ascii_run.h"
#include "encode_internal.h"
#include "utf8_inline.h"

int32_t cesu8_encode(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size) {
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        if (in[i] < 0x80) {
            const int32_t k = copy_ascii_run(in + i, in_len - i, out + pos, out_size - pos);
            i += k;
            pos += k;
            if (i < in_len && in[i] < 0x80) return -1;  // the run did not fit
            continue;
        }
        int32_t n = 0;
        const uint32_t cp = utf8_decode_fast(in + i, in_len - i, &n);
        i += n;
        if (cp == 0xFFFFFFFF) continue;  // invalid sequences are skipped
        if (cp < 0x10000) {
            uint8_t buf[4];
            const int32_t len = utf8_encode_inline(cp, buf);
            if (out_size - pos < len) return -1;
            for (int32_t k = 0; k < len; ++k) out[pos++] = buf[k];
        } else {
            if (out_size - pos < 6) return -1;
            const uint32_t v = cp - 0x10000;
            const uint32_t h = v >> 10;  // high surrogate D800 + h
            out[pos++] = 0xED;
            out[pos++] = static_cast<uint8_t>(0xA0 + (h >> 6));
            out[pos++] = static_cast<uint8_t>(0x80 + (h & 0x3F));
            out[pos++] = 0xED;  // low surrogate DC00 + (v & 3FF)
            out[pos++] = static_cast<uint8_t>(0xB0 + ((v >> 6) & 0x0F));
            out[pos++] = static_cast<uint8_t>(0x80 + (v & 0x3F));
        }
    }
    return pos;
}
