// Whole-file conversion to UTF-8, in pieces cut where no character can be split.
#include "convert.h"

#include <cstring>

#include "charconv.h"
#include "options.h"
#include "registry.h"

namespace {

constexpr size_t PIECE = 1 << 20;

// Where a piece of at most PIECE bytes from `start` may end: after a LF for the byte
// encodings (no multibyte or stateful set of the registry uses 0x0A inside a character), at a
// unit that does not begin a low surrogate for UTF-16, at a whole unit for UTF-32.
size_t piece_end(const charconv_encoding* e, const uint8_t* d, size_t start, size_t n) {
    if (n - start <= PIECE) return n;
    size_t end = start + PIECE;
    switch (e->kind) {
        case CHARCONV_UTF16BE:
        case CHARCONV_UTF16LE: {
            end &= ~size_t(1);
            bool le = e->kind == CHARCONV_UTF16LE;
            while (end > start + 2 && (d[end + (le ? 1 : 0)] & 0xFC) == 0xDC) end -= 2;
            return end;
        }
        case CHARCONV_UTF32BE:
        case CHARCONV_UTF32LE: return end & ~size_t(3);
        case CHARCONV_SINGLE_BYTE: return end;
        default: {
            const void* nl = memrchr(d + start, '\n', PIECE);
            return nl != nullptr ? size_t(static_cast<const uint8_t*>(nl) - d) + 1 : end;
        }
    }
}

// Appends the UTF-8 of d[start, end) read as e; U+FFFD for what does not decode.
void decode_into(const charconv_encoding* e, const uint8_t* d, size_t start, size_t end,
                 Converted* out) {
    size_t at = out->text.size();
    size_t len = end - start;
    out->text.resize(at + len * 3 + 16);
    int32_t errors = 0;
    int32_t got = charconv_decode(e, d + start, int32_t(len), out->text.data() + at,
                                  int32_t(len * 3 + 16), 1, &errors);
    out->replaced += errors;
    out->text.resize(at + size_t(got > 0 ? got : 0));
}

void decode_whole(const charconv_encoding* e, const uint8_t* d, size_t start, size_t n,
                  Converted* out) {
    out->text.reserve(n - start + n / 8);
    while (start < n) {
        size_t end = piece_end(e, d, start, n);
        decode_into(e, d, start, end, out);
        start = end;
    }
}

// A mixed file: UTF-8 lines as they are, the others decoded with the legacy page.
void decode_mixed(const charconv_encoding* legacy, const uint8_t* d, size_t start, size_t n,
                  Converted* out) {
    out->text.reserve(n - start + n / 8);
    while (start < n) {
        const void* nl = std::memchr(d + start, '\n', n - start);
        size_t end = nl != nullptr ? size_t(static_cast<const uint8_t*>(nl) - d) + 1 : n;
        size_t len = end - start;
        if (len < 0x7FFFFFFF && charconv_is_valid_utf8(d + start, int32_t(len)))
            out->text.insert(out->text.end(), d + start, d + end);
        else
            decode_whole(legacy, d, start, end, out);
        start = end;
    }
}

}  // namespace

bool convert_to_utf8(const uint8_t* d, size_t n, int32_t from, Converted* out) {
    out->text.clear();
    out->replaced = 0;
    if (from != FROM_AUTO) {
        out->decided = {};
        out->decided.encoding = from;
        out->decided.legacy = -1;
        const charconv_encoding* e = &encodings[from].descriptor;
        // A byte order mark of the named Unicode form is not part of the text.
        FileEncoding marks = decide_file_encoding(d, n < 4 ? n : 4);
        size_t skip = 0;
        if (marks.bom > 0 && e->kind != CHARCONV_SINGLE_BYTE) {
            int32_t k = encodings[marks.encoding].descriptor.kind;
            bool same = k == e->kind || (e->kind == CHARCONV_UTF16 && (k == CHARCONV_UTF16BE || k == CHARCONV_UTF16LE)) ||
                        (e->kind == CHARCONV_UTF32 && (k == CHARCONV_UTF32BE || k == CHARCONV_UTF32LE));
            if (same) {
                skip = size_t(marks.bom);
                e = &encodings[marks.encoding].descriptor;
            }
        }
        if (e->kind == CHARCONV_UTF16) e = &encodings[encoding_index("UTF-16BE")].descriptor;
        if (e->kind == CHARCONV_UTF32) e = &encodings[encoding_index("UTF-32BE")].descriptor;
        decode_whole(e, d, skip, n, out);
        return true;
    }
    out->decided = decide_file_encoding(d, n);
    const FileEncoding& f = out->decided;
    switch (f.kind) {
        case FILE_EMPTY: return true;
        case FILE_BINARY:
        case FILE_UNKNOWN: return false;
        case FILE_ASCII:
        case FILE_UTF8: out->text.assign(d + f.bom, d + n); return true;
        case FILE_UNICODE: decode_whole(&encodings[f.encoding].descriptor, d, size_t(f.bom), n, out); break;
        case FILE_LEGACY: decode_whole(&encodings[f.legacy].descriptor, d, 0, n, out); break;
        case FILE_MIXED: decode_mixed(&encodings[f.legacy].descriptor, d, 0, n, out); break;
    }
    if (f.kind == FILE_UNICODE) {
        FileEncoding ends = {};
        // The line ends of a UTF-16 or UTF-32 file, as the decoded text has them.
        for (size_t i = 0; i < out->text.size(); i++) {
            uint8_t c = out->text[i];
            if (c == '\n') (i > 0 && out->text[i - 1] == '\r' ? ends.crlf : ends.lf)++;
            else if (c == '\r' && (i + 1 == out->text.size() || out->text[i + 1] != '\n')) ends.cr++;
        }
        out->decided.lf = ends.lf;
        out->decided.crlf = ends.crlf;
        out->decided.cr = ends.cr;
    }
    return true;
}
