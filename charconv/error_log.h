// Conversions that record where their errors are: one pass gives the clean text between the
// errors and each error's unit, from which the result under any strategy is rebuilt.
#pragma once

#include <cstdint>

#include "charconv.h"

// What a strategy was asked to replace at one error.
enum charconv_site_form : uint8_t {
    CHARCONV_SITE_BYTE = 0,    // a decoder's undecodable byte (apply_decode_strategy)
    CHARCONV_SITE_UTF16 = 1,   // a UTF-16 unit or lone trailing byte (apply_decode_strategy_utf16)
    CHARCONV_SITE_UTF32 = 2,   // a UTF-32 value (apply_decode_strategy_utf32)
    CHARCONV_SITE_ENCODE = 3,  // a character or invalid sequence (apply_encode_strategy)
};

// One error: where its replacement goes in the clean output and what it replaces.
struct charconv_error_site {
    int32_t out_pos;  // offset in the clean output
    int32_t in_pos;   // offset of the offending sequence in the input (encode sites)
    uint32_t value;   // byte, unit, value or code point (0xFFFFFFFF for an invalid sequence)
    uint8_t form;     // a charconv_site_form
    uint8_t len;      // bytes of the offending sequence (encode sites)
    int32_t slot;     // free for the caller (the search keeps its replacement cache index here)
};

// Where a logged conversion records its errors. The caller provides `sites` with room for
// `capacity` entries (one per input byte always suffices); `count` is set by the conversion.
struct charconv_error_log {
    charconv_error_site* sites;
    int32_t capacity;
    int32_t count;
    int32_t overflow;  // 1 when an error found no room: the log is then incomplete
    const uint8_t* in;
};

// The strategy index under which a conversion, with a log installed for the calling thread,
// records each error in it instead of asking a strategy, and writes nothing in its place.
// Internal to the library: callers use the functions below.
constexpr int32_t CHARCONV_STRATEGY_LOG = 0x4C4F47;
extern thread_local charconv_error_log* charconv_active_log;

// Records one error in the active log (the library's strategy call sites use it).
inline void charconv_log_site(int32_t out_pos, const uint8_t* seq, int32_t len, uint32_t value,
                              uint8_t form) {
    charconv_error_log* log = charconv_active_log;
    if (log->count >= log->capacity) {
        log->overflow = 1;
        return;
    }
    charconv_error_site& s = log->sites[log->count++];
    s.out_pos = out_pos;
    s.in_pos = seq != nullptr ? static_cast<int32_t>(seq - log->in) : 0;
    s.value = value;
    s.form = form;
    s.len = static_cast<uint8_t>(len);
    s.slot = -1;
}

// The logged passes: like charconv_decode and charconv_encode, but every error is recorded in
// `log` and replaced by nothing. The result is the clean output (the text every strategy shares),
// or -1 when even that does not fit out_size or the kind is unknown; *errors is the flag every
// strategy's conversion reports.
int32_t charconv_decode_logged(const charconv_encoding* encoding, const uint8_t* in,
                               int32_t in_len, uint8_t* out, int32_t out_size,
                               charconv_error_log* log, int32_t* errors);
int32_t charconv_encode_logged(const charconv_encoding* encoding, const uint8_t* in,
                               int32_t in_len, uint8_t* out, int32_t out_size,
                               charconv_error_log* log, int32_t* errors);

// The replacement that `strategy` writes for one recorded site into buf (64 bytes): its length,
// or -1 when the strategy refuses it.
int32_t charconv_site_replacement(const charconv_error_site& site, const uint8_t* in,
                                  int32_t strategy, uint8_t* buf);

// The result under `strategy` rebuilt from a logged pass (clean output of clean_len bytes, its
// complete log over the input `in`): the clean runs with each site's replacement between them,
// written to out (capacity out_size). Returns the length, or -1 exactly when the conversion under
// that strategy fails (a refused site, or a result longer than out_size).
int32_t charconv_rebuild(const charconv_error_log* log, const uint8_t* clean, int32_t clean_len,
                         int32_t strategy, uint8_t* out, int32_t out_size);
