// Whole-file conversion to UTF-8, in pieces cut where no character can be split.
#include "convert.h"

#include <cstring>
#include <memory>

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

// One conversion: the sink, a buffer for a decoded piece, and the count of pieces with U+FFFD.
struct Decoder {
    const ConvertSink& sink;
    std::unique_ptr<uint8_t[]> buf{new uint8_t[3 * PIECE + 16]};
    int64_t replaced = 0;
};

// Writes the UTF-8 of d[start, end) (at most PIECE bytes) read as e; U+FFFD for what does not
// decode.
void decode_piece(const charconv_encoding* e, const uint8_t* d, size_t start, size_t end,
                  Decoder* dec) {
    size_t len = end - start;
    int32_t errors = 0;
    int32_t got = charconv_decode(e, d + start, int32_t(len), dec->buf.get(),
                                  int32_t(3 * PIECE + 16), 1, &errors);
    dec->replaced += errors;
    if (got > 0) dec->sink.write(dec->sink.arg, dec->buf.get(), size_t(got));
}

void decode_whole(const charconv_encoding* e, const uint8_t* d, size_t start, size_t n,
                  Decoder* dec) {
    while (start < n) {
        size_t end = piece_end(e, d, start, n);
        decode_piece(e, d, start, end, dec);
        start = end;
    }
}

// A mixed file: UTF-8 lines as they are (runs of them written at once), the others decoded
// with the legacy page.
void decode_mixed(const charconv_encoding* legacy, const uint8_t* d, size_t start, size_t n,
                  Decoder* dec) {
    size_t kept = start;  // the start of the run of UTF-8 lines not yet written
    while (start < n) {
        const void* nl = std::memchr(d + start, '\n', n - start);
        size_t end = nl != nullptr ? size_t(static_cast<const uint8_t*>(nl) - d) + 1 : n;
        size_t len = end - start;
        if (len >= 0x7FFFFFFF || !charconv_is_valid_utf8(d + start, int32_t(len))) {
            if (start > kept) dec->sink.write(dec->sink.arg, d + kept, start - kept);
            decode_whole(legacy, d, start, end, dec);
            kept = end;
        }
        start = end;
    }
    if (n > kept) dec->sink.write(dec->sink.arg, d + kept, n - kept);
}

}  // namespace

bool convert_to_utf8(const uint8_t* d, size_t n, int32_t from, const ConvertSink& sink,
                     Converted* out, const FileEncoding* decided) {
    out->replaced = 0;
    Decoder dec{sink};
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
            bool same = k == e->kind ||
                        (e->kind == CHARCONV_UTF16 && (k == CHARCONV_UTF16BE || k == CHARCONV_UTF16LE)) ||
                        (e->kind == CHARCONV_UTF32 && (k == CHARCONV_UTF32BE || k == CHARCONV_UTF32LE));
            if (same) {
                skip = size_t(marks.bom);
                e = &encodings[marks.encoding].descriptor;
            }
        }
        if (e->kind == CHARCONV_UTF16) e = &encodings[encoding_index("UTF-16BE")].descriptor;
        if (e->kind == CHARCONV_UTF32) e = &encodings[encoding_index("UTF-32BE")].descriptor;
        decode_whole(e, d, skip, n, &dec);
        out->replaced = dec.replaced;
        return true;
    }
    out->decided = decided != nullptr ? *decided : decide_file_encoding(d, n);
    const FileEncoding& f = out->decided;
    switch (f.kind) {
        case FILE_EMPTY: break;
        case FILE_BINARY:
        case FILE_UNKNOWN: return false;
        case FILE_ASCII:
        case FILE_UTF8:
            if (n > size_t(f.bom)) sink.write(sink.arg, d + f.bom, n - size_t(f.bom));
            break;
        case FILE_UNICODE: decode_whole(&encodings[f.encoding].descriptor, d, size_t(f.bom), n, &dec); break;
        case FILE_LEGACY: decode_whole(&encodings[f.legacy].descriptor, d, 0, n, &dec); break;
        case FILE_MIXED: decode_mixed(&encodings[f.legacy].descriptor, d, 0, n, &dec); break;
    }
    out->replaced = dec.replaced;
    return true;
}
