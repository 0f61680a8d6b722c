// The one-step repair of UTF-8 that was read as a legacy page: write the text back into the page
// and read the bytes as UTF-8, sequence by sequence, keeping what does not form UTF-8.
#pragma once

#include <cstdint>

#include "charconv.h"

struct MendResult {
    int32_t len;       // bytes written, or -1 when nothing was repaired
    int32_t repaired;  // characters made from a UTF-8 sequence
    int32_t kept;      // non-ASCII characters kept as they were
    int32_t lost_nbsp; // sequences completed by a 0xA0 that was lost (as a space, or dropped)
    int32_t lossy;     // sequences broken by a lost byte, each now one U+FFFD
    int32_t drop_chance;  // 1 when a dropped 0xA0 could have followed a 0xC2 or 0xC3 read as
                          // "Â" or "Ã" (the Latin-1 pages): one of them before ASCII, before a
                          // lead byte or at the end
};

// How a lost no-break space (a 0xA0 continuation byte, as of U+00A0 or of a letter such as "à")
// shows in the text: not at all, as a plain space, or (after 0xC2 or 0xC3: U+00A0 and "à", the
// ones people lose) dropped, before the word space or whatever ASCII followed, before the next
// sequence's lead byte, or at the end.
enum : int32_t { MEND_NBSP_NONE = 0, MEND_NBSP_SPACE = 1, MEND_NBSP_DROPPED = 2 };

// A text split into characters once, for mending it in many pages.
struct MendChar {
    int32_t at;    // offset of its bytes in the text
    int32_t len;   // their number
    uint32_t cp;   // the code point, or 0xFFFFFFFF for a byte that is not well-formed UTF-8
};
struct MendText {
    const uint8_t* text;
    int32_t len;
    const MendChar* chars;
    int32_t count;
    const int32_t* high;  // the indices of the characters that are not ASCII (bad bytes too)
    int32_t high_count;
};

// Splits len bytes of text into characters, in this thread's working memory (valid until the
// next call on this thread; mend_single_byte takes only the text last split).
MendText mend_prepare(const uint8_t* text, int32_t len);

// A single-byte page that is a superset of ASCII. `sloppy` lets the C1 controls U+0080..U+009F
// stand for the bytes the page leaves undefined (as browsers decode them). A UTF-8 sequence is
// taken only where its characters' bytes form it whole; a plain space in place of a continuation
// byte stands for a lost 0xA0, as `nbsp` says, when the page has the no-break space there; two
// three-byte surrogate halves (CESU-8) make one supplementary character. With `marks`, a U+FFFD
// or "?" in place of a byte of a sequence stands for that byte lost (the sequence becomes one
// U+FFFD); without, it is kept as it stands, as is any character the page lacks. `out` needs
// room for len bytes.
MendResult mend_single_byte(const charconv_encoding* page, bool sloppy, const MendText& text,
                            uint8_t* out, int32_t nbsp, bool marks = true);

// A multi-byte page (the East Asian sets): each run of non-ASCII characters is written into the
// page and replaced by its reading as UTF-8 where that is well-formed, and kept otherwise. `out`
// needs room for len bytes; scratch needs 4 * len bytes.
MendResult mend_runs(const charconv_encoding* page, const uint8_t* text, int32_t len, uint8_t* out,
                     uint8_t* scratch, int32_t scratch_size);

// Decodes a single-byte page with the undefined bytes 0x80..0x9F passed through as C1 controls
// when `sloppy`. Returns the bytes written into out (room for 3 * len), or -1 when a byte is
// undefined.
int32_t decode_single_byte(const charconv_encoding* page, bool sloppy, const uint8_t* in,
                           int32_t len, uint8_t* out);

// Encodes UTF-8 text into a single-byte page, C1 controls taking the undefined bytes 0x80..0x9F
// when `sloppy`. Returns the bytes written into out (room for len), or -1 when a character has
// no byte.
int32_t encode_single_byte(const charconv_encoding* page, bool sloppy, const uint8_t* text,
                           int32_t len, uint8_t* out);
