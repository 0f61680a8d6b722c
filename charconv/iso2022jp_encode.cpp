// The ISO-2022-JP encoder: ASCII and JIS X 0208, switched by escape sequences (RFC 1468).
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

const uint8_t to_ascii[3] = {0x1B, 0x28, 0x42};     // ESC ( B
const uint8_t to_jis0208[3] = {0x1B, 0x24, 0x42};   // ESC $ B

// Appends n bytes if they all fit. Returns the new position or -1.
int32_t put(const uint8_t* bytes, int32_t n, uint8_t* out, int32_t out_size, int32_t pos) {
    if (n > out_size - pos) return -1;
    for (int32_t k = 0; k < n; ++k) out[pos++] = bytes[k];
    return pos;
}

}  // namespace

int32_t encode_iso2022jp(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                         int32_t strategy, int32_t* errors) {
    *errors = 0;
    bool jis0208 = false;  // every call starts, and ends, in ASCII
    int32_t pos = 0;
    int32_t i = 0;
    while (i < in_len) {
        int32_t n = 0;
        const uint32_t c = utf8_decode_fast(in + i, in_len - i, &n);
        if (n < 1) n = 1;
        if (c == 0xFFFFFFFF) {  // invalid sequences are skipped, whatever the mode
            i += n;
            continue;
        }
        const int32_t p = c < 0x80 ? -1 : cjk_direct_pointer(jis0208_encode_block, jis0208_encode_cells, jis0208_encode, c);
        if (p >= 0) {
            if (!jis0208) {
                pos = put(to_jis0208, 3, out, out_size, pos);
                if (pos < 0) return -1;
                jis0208 = true;
            }
            const uint8_t pair[2] = {static_cast<uint8_t>(p / 94 + 0x21),
                                     static_cast<uint8_t>(p % 94 + 0x21)};
            pos = put(pair, 2, out, out_size, pos);
        } else {
            // ASCII characters and replacements are both written in ASCII mode. Half-width
            // katakana, JIS X 0212, the yen sign and the overline have no code here.
            if (jis0208) {
                pos = put(to_ascii, 3, out, out_size, pos);
                if (pos < 0) return -1;
                jis0208 = false;
            }
            if (c < 0x80) {
                // The whole ASCII run goes out in one piece.
                const int32_t k = copy_ascii_run(in + i, in_len - i, out + pos, out_size - pos);
                if (k == 0) return -1;  // no room for the byte
                pos += k;
                i += k;
                continue;
            } else {
                pos = encode_unencodable(strategy, c, in + i, n, out, out_size, pos, errors);
            }
        }
        if (pos < 0) return -1;
        i += n;
    }
    if (jis0208) return put(to_ascii, 3, out, out_size, pos);
    return pos;
}
