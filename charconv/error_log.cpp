// Logged conversions and the rebuilding of a strategy's result from them.
#include "error_log.h"

#include <cstring>

// Converts once with errors logged, then builds the output of any strategy from that single pass.
// The logged calls install the caller's log in this thread's pointer, where charconv_log_site
// finds it, and convert under the logging strategy. charconv_rebuild then merges the clean text
// with each site's replacement, so it needs the log, the clean output and the input bytes
// unchanged.
thread_local charconv_error_log* charconv_active_log = nullptr;

namespace {

// Installs the log for the length of one conversion.
struct active_log {
    explicit active_log(charconv_error_log* log) {
        log->count = 0;
        log->overflow = 0;
        charconv_active_log = log;
    }
    ~active_log() { charconv_active_log = nullptr; }
};

}  // namespace

int32_t charconv_decode_logged(const charconv_encoding* encoding, const uint8_t* in,
                               int32_t in_len, uint8_t* out, int32_t out_size,
                               charconv_error_log* log, int32_t* errors) {
    // Must precede the conversion: a site's in_pos is computed as an offset from this pointer.
    log->in = in;
    active_log scope(log);
    return charconv_decode(encoding, in, in_len, out, out_size, CHARCONV_STRATEGY_LOG, errors);
}

int32_t charconv_encode_logged(const charconv_encoding* encoding, const uint8_t* in,
                               int32_t in_len, uint8_t* out, int32_t out_size,
                               charconv_error_log* log, int32_t* errors) {
    log->in = in;
    active_log scope(log);
    return charconv_encode(encoding, in, in_len, out, out_size, CHARCONV_STRATEGY_LOG, errors);
}

int32_t charconv_site_replacement(const charconv_error_site& site, const uint8_t* in,
                                  int32_t strategy, uint8_t* buf) {
    switch (site.form) {
        case CHARCONV_SITE_BYTE: return apply_decode_strategy(strategy, site.value, buf);
        case CHARCONV_SITE_UTF16: return apply_decode_strategy_utf16(strategy, site.value, buf);
        case CHARCONV_SITE_UTF32: return apply_decode_strategy_utf32(strategy, site.value, buf);
        default:
            // Strategies such as url_encoding spell out the raw bytes, so the sequence is read
            // again from the input.
            return apply_encode_strategy(strategy, site.value, in + site.in_pos, site.len, buf);
    }
}

// With clean text "ab" and one site at out_pos 1 replaced by "?", this copies "a", "?" and the
// tail "b" and returns 3.
int32_t charconv_rebuild(const charconv_error_log* log, const uint8_t* clean, int32_t clean_len,
                         int32_t strategy, uint8_t* out, int32_t out_size) {
    int32_t pos = 0;
    int32_t from = 0;
    uint8_t piece[64];
    for (int32_t k = 0; k < log->count; k++) {
        const charconv_error_site& site = log->sites[k];
        const int32_t n = charconv_site_replacement(site, log->in, strategy, piece);
        if (n < 0) return -1;
        // Adjacent errors share an out_pos: run is then 0 and their replacements follow each other
        // directly.
        const int32_t run = site.out_pos - from;
        if (run + n > out_size - pos) return -1;
        std::memcpy(out + pos, clean + from, static_cast<size_t>(run));
        pos += run;
        std::memcpy(out + pos, piece, static_cast<size_t>(n));
        pos += n;
        from = site.out_pos;
    }
    const int32_t run = clean_len - from;
    if (run > out_size - pos) return -1;
    if (run > 0) std::memcpy(out + pos, clean + from, static_cast<size_t>(run));
    return pos + run;
}
