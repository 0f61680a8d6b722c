// The decoding frame: dispatch on the codec kind, and the UTF-8 decoder.
#include "cjk_decode_internal.h"
#include "decode_internal.h"
#include "utf8_inline.h"

// Turns input in a supported encoding into UTF-8 in the caller's buffer. charconv_decode checks
// the descriptor, clears the flag, settles the byte order of UTF-16 and UTF-32, and hands the rest
// to one decoder, whose result it returns unchanged. The UTF-8 decoder here alternates between
// copying a valid run and replacing one invalid sequence, so its input and output positions
// advance separately. A result of -1 can leave bytes already written in the buffer.
int32_t utf8_decode_body(const uint8_t* in, int32_t len, decode_sink sink, int32_t strategy,
                         int32_t* errors) {
    int32_t i = 0;
    while (i < len) {
        // Valid text is copied as it stands, each run of it in one piece.
        const int32_t run = utf8_valid_prefix(in + i, len - i);
        if (run > 0) {
            if (run > sink.size - sink.pos) return -1;
            std::memcpy(sink.out + sink.pos, in + i, static_cast<size_t>(run));
            sink.pos += run;
            i += run;
            // in[i] is read below, so input that ends in valid text has to leave here.
            if (i == len) break;
        }
        int32_t n;
        utf8_decode_inline(in + i, len - i, &n);  // invalid: n is the length to skip
        // One reply stands for the whole skipped sequence and is built from its first byte alone,
        // whatever n is.
        if (!sink_put_undecodable_byte(sink, strategy, in[i], errors)) return -1;
        i += n;
    }
    return sink.pos;
}

int32_t charconv_decode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors) {
    // Unknown kinds (negative ones included) fail before the flag is touched.
    if (encoding == nullptr || static_cast<uint32_t>(encoding->kind) > CHARCONV_EUC_KR) return -1;
    const int32_t kind = encoding->kind;
    // A single-byte descriptor without its table cannot decode anything.
    if (kind == CHARCONV_SINGLE_BYTE && encoding->to_unicode == nullptr) return -1;
    *errors = 0;
    // Comes after the descriptor checks, so an unknown kind gives -1 even for empty input. Past
    // this point in_len is at least 1, as the bodies require.
    if (in_len <= 0) return 0;
    // With no room at all the call can still succeed, as when the skip strategy drops the whole
    // input.
    if (out_size < 0) out_size = 0;
    decode_sink sink{out, out_size, 0};

    switch (kind) {
        case CHARCONV_SINGLE_BYTE:
            return single_byte_decode(encoding, in, in_len, sink, strategy, errors);
        case CHARCONV_UTF8:
            return utf8_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_UTF7:
            return utf7_decode(in, in_len, sink, strategy, errors);
        case CHARCONV_UTF16:
        case CHARCONV_UTF16BE:
        case CHARCONV_UTF16LE: {
            int32_t big_endian = kind != CHARCONV_UTF16LE;
            // Only the plain kind looks for a mark; with a fixed order the same bytes are passed
            // on as data. FF FE 41 00 leaves 41 00 in little-endian order, the unit 0x0041. An
            // input of just the mark goes on with length 0.
            if (kind == CHARCONV_UTF16 && in_len >= 2) {
                // A byte order mark picks the order and is dropped; without one, big-endian.
                if (in[0] == 0xFE && in[1] == 0xFF) {
                    in += 2, in_len -= 2;
                } else if (in[0] == 0xFF && in[1] == 0xFE) {
                    big_endian = 0;
                    in += 2, in_len -= 2;
                }
            }
            return utf16_decode_impl(in, in_len, out, out_size, strategy, errors, big_endian);
        }
        case CHARCONV_UTF32:
        case CHARCONV_UTF32BE:
        case CHARCONV_UTF32LE: {
            int32_t big_endian = kind != CHARCONV_UTF32LE;
            // Input shorter than the 4-byte mark stays big-endian.
            if (kind == CHARCONV_UTF32 && in_len >= 4) {
                if (in[0] == 0x00 && in[1] == 0x00 && in[2] == 0xFE && in[3] == 0xFF) {
                    in += 4, in_len -= 4;
                } else if (in[0] == 0xFF && in[1] == 0xFE && in[2] == 0x00 && in[3] == 0x00) {
                    big_endian = 0;
                    in += 4, in_len -= 4;
                }
            }
            return utf32_decode_impl(in, in_len, out, out_size, strategy, errors, big_endian);
        }
        case CHARCONV_CESU8:
            return cesu8_decode(in, in_len, sink, strategy, errors);
        case CHARCONV_SHIFT_JIS:
            return shift_jis_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_EUC_JP:
            return euc_jp_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_ISO2022JP:
            return iso2022jp_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_GBK:
            return gbk_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_GB18030:
            return gb18030_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_BIG5:
            return big5_decode_body(in, in_len, sink, strategy, errors);
        case CHARCONV_EUC_KR:
            return euc_kr_decode_body(in, in_len, sink, strategy, errors);
        default:
            return -1;  // unreachable: the kind was checked above
    }
}
