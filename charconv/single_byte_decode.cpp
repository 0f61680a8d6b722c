// Decoding of the single-byte code pages: ready UTF-8 forms per byte, ASCII runs copied whole.
#include "ascii_run.h"
#include "decode_internal.h"
#include "sb_internal.h"

namespace {

// Without lookup tables: one table read and one UTF-8 encoding per byte.
int32_t decode_by_table(const uint32_t* to_unicode, const uint8_t* in, int32_t len,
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

}  // namespace

int32_t single_byte_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t len,
                           decode_sink& sink, int32_t strategy, int32_t* errors) {
    const charconv_sb_tables* t = sb_tables_for_decode(encoding);
    if (t == nullptr) return decode_by_table(encoding->to_unicode, in, len, sink, strategy, errors);
    // Sets whose bytes 0x00 to 0x7F are not ASCII (EBCDIC, GSM, ATASCII...) take every byte
    // through the table.
    const bool ascii = t->ascii_decode != 0;
    uint8_t* const out = sink.out;
    const int32_t size = sink.size;
    int32_t pos = 0;
    int32_t i = 0;
    while (i < len) {
        if (ascii && in[i] < 0x80) {
            // A run of eight or more ASCII bytes is copied a vector or a word at a time, a
            // shorter one (a space between words of another script) byte by byte.
            if (len - i >= 8 && size - pos >= 8) {
                uint64_t w;
                std::memcpy(&w, in + i, 8);
                if ((w & UINT64_C(0x8080808080808080)) == 0) {
                    const int32_t k = copy_ascii_run(in + i, len - i, out + pos, size - pos);
                    i += k;
                    pos += k;
                    continue;
                }
            }
            do {
                if (pos >= size) return -1;
                out[pos++] = in[i++];
            } while (i < len && in[i] < 0x80);
            if (i == len) break;
        }
        const uint8_t b = in[i];
        const uint8_t* form = t->utf8[b];
        const int32_t n = form[3];
        if (n == 0) {
            sink.pos = pos;
            if (!sink_put_undecodable_byte(sink, strategy, b, errors)) return -1;
            pos = sink.pos;
        } else if (size - pos >= 4) {
            std::memcpy(out + pos, form, 4);  // the fourth byte is overwritten or past the end
            pos += n;
        } else {
            if (n > size - pos) return -1;
            std::memcpy(out + pos, form, static_cast<size_t>(n));
            pos += n;
        }
        ++i;
    }
    sink.pos = pos;
    return pos;
}
