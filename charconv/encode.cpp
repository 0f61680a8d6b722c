// The encoding frame: charconv_encode's contract, its dispatch on the codec kind, the strategy call.
#include <cstring>

#include "charconv.h"
#include "cjk_encode_internal.h"
#include "encode_internal.h"
#include "error_log.h"

int32_t encode_unencodable(int32_t strategy, uint32_t codepoint, const uint8_t* seq,
                           int32_t seq_len, uint8_t* out, int32_t out_size, int32_t pos,
                           int32_t* errors) {
    *errors = 1;
    if (strategy == CHARCONV_STRATEGY_LOG) {
        charconv_log_site(pos, seq, seq_len, codepoint, CHARCONV_SITE_ENCODE);
        return pos;
    }
    // 64 bytes hold every strategy's output for one sequence of up to 4 bytes (the longest,
    // "double_url_encoding" of 4 bytes, is 20).
    uint8_t replacement[64];
    const int32_t n = apply_encode_strategy(strategy, codepoint, seq, seq_len, replacement);
    if (n < 0 || n > out_size - pos) return -1;
    // Replacements are ASCII text or raw input bytes and go out as they are, whatever the target
    // (an EBCDIC or GSM target receives ASCII bytes).
    if (n > 0) std::memcpy(out + pos, replacement, static_cast<size_t>(n));
    return pos + n;
}

namespace {

// "UTF-16" and "UTF-32": a big-endian byte order mark, then big-endian units. Without room for
// the mark the call fails at once, even for empty input, and leaves the flag alone.
int32_t encode_with_mark(int32_t (*body)(const uint8_t*, int32_t, uint8_t*, int32_t, int32_t*,
                                         int32_t),
                         const uint8_t* mark, int32_t mark_len, const uint8_t* in, int32_t in_len,
                         uint8_t* out, int32_t out_size, int32_t* errors) {
    if (out_size < mark_len) return -1;
    std::memcpy(out, mark, static_cast<size_t>(mark_len));
    const int32_t n = body(in, in_len, out + mark_len, out_size - mark_len, errors, 1);
    return n < 0 ? -1 : mark_len + n;
}

const uint8_t utf16_mark[2] = {0xFE, 0xFF};
const uint8_t utf32_mark[4] = {0x00, 0x00, 0xFE, 0xFF};

}  // namespace

int32_t charconv_encode(const charconv_encoding* encoding, const uint8_t* in, int32_t in_len,
                        uint8_t* out, int32_t out_size, int32_t strategy, int32_t* errors) {
    if (in_len < 0) in_len = 0;
    if (out_size < 0) out_size = 0;

    switch (encoding->kind) {
    case CHARCONV_SINGLE_BYTE:
        *errors = 0;
        return single_byte_encode(encoding, in, in_len, out, out_size, strategy, errors);

    case CHARCONV_UTF8:
        // Copied byte for byte, invalid sequences included.
        *errors = 0;
        if (in_len > out_size) return -1;
        if (in_len > 0) std::memcpy(out, in, static_cast<size_t>(in_len));
        return in_len;

    case CHARCONV_UTF7:
        *errors = 0;
        return utf7_encode(in, in_len, out, out_size);

    case CHARCONV_UTF16:
        return encode_with_mark(utf16_encode_impl, utf16_mark, 2, in, in_len, out, out_size,
                                errors);
    case CHARCONV_UTF16BE:
        return utf16_encode_impl(in, in_len, out, out_size, errors, 1);
    case CHARCONV_UTF16LE:
        return utf16_encode_impl(in, in_len, out, out_size, errors, 0);

    case CHARCONV_UTF32:
        return encode_with_mark(utf32_encode_impl, utf32_mark, 4, in, in_len, out, out_size,
                                errors);
    case CHARCONV_UTF32BE:
        return utf32_encode_impl(in, in_len, out, out_size, errors, 1);
    case CHARCONV_UTF32LE:
        return utf32_encode_impl(in, in_len, out, out_size, errors, 0);

    case CHARCONV_CESU8:
        *errors = 0;
        return cesu8_encode(in, in_len, out, out_size);

    case CHARCONV_SHIFT_JIS:
        return encode_shift_jis(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_EUC_JP:
        return encode_euc_jp(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_ISO2022JP:
        return encode_iso2022jp(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_GBK:  // the GBK and GB2312 entries
        return encode_gbk(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_GB18030:
        return encode_gb18030(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_BIG5:
        return encode_big5(in, in_len, out, out_size, strategy, errors);
    case CHARCONV_EUC_KR:
        return encode_euc_kr(in, in_len, out, out_size, strategy, errors);

    default:
        return -1;
    }
}
