// The whole-file encoding decision.
#include "file_encoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "accident_priors.h"
#include "charconv.h"
#include "registry.h"
#include "search_setup.h"
#include "text_model.h"
#include "utf8_inline.h"

namespace {

// Bytes of the legacy lines the engine ranks, and the share of a file looked at for zero bytes.
constexpr size_t LEGACY_SAMPLE = 64 << 10;
constexpr size_t WIDE_SAMPLE = 1 << 16;

int32_t index_of(const char* name) { return encoding_index(name); }

// A legacy file may hold a few lines whose bytes form UTF-8 by chance ("Оё" in Windows-1251 is
// CE B8, "θ" in UTF-8): at most this many such lines, one in a hundred of the lines that are not
// UTF-8, are read both ways.
constexpr int64_t CHANCE_LINES = 64;
// The raw lines of a file weighed one by one for whether they are of one set (evenly spread over
// the sample), and the readings of each.
constexpr size_t CONSISTENCY_LINES = 256;
constexpr int32_t LINE_CANDIDATES = 24;

// The cost of a text under the model that fits it best, in eighths of a bit.
int64_t text_cost(const uint8_t* text, int32_t len, std::vector<uint16_t>* sym) {
    sym->resize(size_t(len) + 2);
    const int32_t n = text_model_symbols(text, len, sym->data());
    return text_model_best(sym->data(), n, TEXT_MODEL_UNBOUNDED).cost;
}

// True when each of the UTF-8 lines reads better in the legacy page, weighed with the file's
// odds against a UTF-8 line (its legacy lines outnumber them): all of them are chance, and the
// file is in the legacy page as a whole.
bool utf8_by_chance(const charconv_encoding* legacy, const uint8_t* d,
                    const std::vector<std::pair<size_t, size_t>>& lines, int64_t other_lines) {
    const int64_t utf8 = int64_t(lines.size());
    const int64_t odds =
        std::llround(double(TEXT_MODEL_UNIT) * std::log2(double(utf8 + other_lines) / double(utf8)));
    std::vector<uint16_t> sym;
    std::vector<uint8_t> decoded;
    for (const auto& [start, len] : lines) {
        decoded.resize(len * 4 + 16);
        int32_t errors = 0;
        const int32_t n = charconv_decode(legacy, d + start, int32_t(len), decoded.data(),
                                          int32_t(decoded.size()), 0, &errors);
        if (n < 0 || errors) return false;
        const int64_t as_utf8 = text_cost(d + start, int32_t(len), &sym);
        if (text_cost(decoded.data(), n, &sym) > as_utf8 + odds) return false;
    }
    return true;
}

// The byte order mark at the start: its length, and the encoding it names in *enc.
int32_t byte_order_mark(const uint8_t* d, size_t n, int32_t* enc) {
    if (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) return *enc = index_of("UTF-8"), 3;
    if (n >= 4 && d[0] == 0xFF && d[1] == 0xFE && d[2] == 0 && d[3] == 0)
        return *enc = index_of("UTF-32LE"), 4;
    if (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0xFE && d[3] == 0xFF)
        return *enc = index_of("UTF-32BE"), 4;
    if (n >= 2 && d[0] == 0xFF && d[1] == 0xFE) return *enc = index_of("UTF-16LE"), 2;
    if (n >= 2 && d[0] == 0xFE && d[1] == 0xFF) return *enc = index_of("UTF-16BE"), 2;
    return 0;
}

// UTF-16 or UTF-32 without a mark, told by where the zero bytes fall in the first bytes (text
// in any alphabetic script has a zero high byte in most units), then checked by a strict
// decode. Returns the registry index, or -1.
int32_t wide_unicode(const uint8_t* d, size_t n) {
    size_t m = n < WIDE_SAMPLE ? n : WIDE_SAMPLE;
    size_t zeros[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < m; i++) zeros[i % 4] += d[i] == 0;
    size_t units4 = m / 4, units2 = m / 2;
    if (units2 == 0) return -1;
    int32_t guess = -1;
    if (n % 4 == 0 && units4 > 0 && zeros[2] + zeros[3] >= units4 * 19 / 10 && zeros[0] < units4 / 10)
        guess = index_of("UTF-32LE");
    else if (n % 4 == 0 && units4 > 0 && zeros[0] + zeros[1] >= units4 * 19 / 10 && zeros[3] < units4 / 10)
        guess = index_of("UTF-32BE");
    else if (n % 2 == 0 && zeros[1] + zeros[3] >= units2 * 3 / 10 && zeros[0] + zeros[2] < units2 / 20)
        guess = index_of("UTF-16LE");
    else if (n % 2 == 0 && zeros[0] + zeros[2] >= units2 * 3 / 10 && zeros[1] + zeros[3] < units2 / 20)
        guess = index_of("UTF-16BE");
    if (guess < 0) return -1;
    m &= ~size_t(3);
    std::vector<uint8_t> out(m * 2 + 16);
    int32_t errors = 0;
    int32_t got = charconv_decode(&encodings[guess].descriptor, d, int32_t(m), out.data(),
                                  int32_t(out.size()), 0, &errors);
    return got >= 0 ? guess : -1;
}

void count_line_ends(const uint8_t* d, size_t n, FileEncoding* f) {
    for (size_t i = 0; i < n; i++) {
        if (d[i] == '\n') {
            if (i > 0 && d[i - 1] == '\r') f->crlf++;
            else f->lf++;
        } else if (d[i] == '\r' && (i + 1 == n || d[i + 1] != '\n')) {
            f->cr++;
        }
    }
}

// True when two encodings decode the bytes alike (a and b: room for the two readings).
bool reads_alike(const charconv_encoding* x, const charconv_encoding* y, const uint8_t* d,
                 size_t n, std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
    a.resize(n * 4 + 16);
    b.resize(n * 4 + 16);
    int32_t errors = 0;
    const int32_t la = charconv_decode(x, d, int32_t(n), a.data(), int32_t(a.size()), 1, &errors);
    const int32_t lb = charconv_decode(y, d, int32_t(n), b.data(), int32_t(b.size()), 1, &errors);
    return la >= 0 && la == lb && std::memcmp(a.data(), b.data(), size_t(la)) == 0;
}

// The share of the best reading: each candidate weighs exp(-(its total cost - the best's)),
// the cost being in hundredths per 100 characters over the sample; candidates that read the
// sample exactly as the best does agree with it and are left out.
double share_of_best(const FileEncoding& f, const uint8_t* sample, size_t n) {
    if (f.ncandidates == 0) return 0;
    std::vector<uint8_t> a, b;
    double sum = 1;
    for (int32_t i = 1; i < f.ncandidates; i++) {
        if (reads_alike(&encodings[f.candidates[0].encoding].descriptor,
                        &encodings[f.candidates[i].encoding].descriptor, sample, n, a, b))
            continue;
        double gap = double(f.candidates[i].cost - f.candidates[0].cost) * double(n) / 10000.0;
        sum += std::exp(-gap);
    }
    double p = 1 / sum;
    return p > 0.99 ? 0.99 : p;
}

// True when the bytes decode without error into text free of control characters other than
// TAB, LF, FF and CR: a wide reading of binary data is not text.
bool reads_as_text(const charconv_encoding* e, const uint8_t* d, size_t n) {
    std::vector<uint8_t> out(n * 2 + 16);
    int32_t errors = 0;
    int32_t m = charconv_decode(e, d, int32_t(n), out.data(), int32_t(out.size()), 0, &errors);
    if (m < 0 || errors) return false;
    for (int32_t i = 0; i < m; i++)
        if (out[size_t(i)] < 0x20 && out[size_t(i)] != '\t' && out[size_t(i)] != '\n' &&
            out[size_t(i)] != '\f' && out[size_t(i)] != '\r')
            return false;
    return true;
}

}  // namespace

FileEncoding decide_file_encoding(const uint8_t* d, size_t n) {
    FileEncoding f = {};
    f.encoding = f.legacy = -1;
    if (n == 0) {
        f.kind = FILE_EMPTY;
        return f;
    }
    int32_t enc = -1;
    f.bom = byte_order_mark(d, n, &enc);
    if (f.bom == 0) enc = wide_unicode(d, n);
    if (enc >= 0 && encodings[enc].descriptor.kind != CHARCONV_UTF8) {
        f.kind = FILE_UNICODE;
        f.encoding = enc;
        f.confidence = f.bom > 0 ? 1.0 : 0.9;
        return f;  // its line ends are counted by the caller once it is decoded
    }
    count_line_ends(d, n, &f);
    if (std::memchr(d, 0, n) != nullptr) {
        // Zero bytes: UTF-16 or UTF-32 text whose pattern the quick look missed (ideographs
        // have no zero byte of their own), or binary data.
        const int32_t head = int32_t(n < LEGACY_SAMPLE ? n : LEGACY_SAMPLE);
        int32_t k = detect_encodings(d, head, f.candidates, FILE_CANDIDATES);
        const int32_t kind = k > 0 ? encodings[f.candidates[0].encoding].descriptor.kind : -1;
        f.ncandidates = 0;
        if (kind >= CHARCONV_UTF16 && kind <= CHARCONV_UTF32LE &&
            reads_as_text(&encodings[f.candidates[0].encoding].descriptor, d, size_t(head))) {
            f.kind = FILE_UNICODE;
            f.encoding = f.candidates[0].encoding;
            f.confidence = 0.9;
            f.lf = f.crlf = f.cr = 0;
            return f;
        }
        f.kind = FILE_BINARY;
        return f;
    }
    // Line by line: ASCII, UTF-8 beyond ASCII, or neither (those lines make the sample).
    std::vector<uint8_t> sample;
    int64_t utf8_lines = 0, other_lines = 0;
    std::vector<std::pair<size_t, size_t>> utf8_spans;  // the first CHANCE_LINES + 1 of them
    for (size_t start = f.bom; start < n;) {
        const void* nl = std::memchr(d + start, '\n', n - start);
        size_t end = nl != nullptr ? size_t(static_cast<const uint8_t*>(nl) - d) + 1 : n;
        const uint8_t* line = d + start;
        size_t len = end - start;
        bool ascii = true;
        for (size_t i = 0; i < len && ascii; i++) ascii = line[i] < 0x80;
        if (!ascii) {
            bool valid = len < 0x7FFFFFFF && charconv_is_valid_utf8(line, int32_t(len));
            if (valid) {
                utf8_lines++;
                // Without its line end, which both readings share.
                if (utf8_spans.size() <= size_t(CHANCE_LINES))
                    utf8_spans.push_back({start, len - (line[len - 1] == '\n')});
            } else {
                other_lines++;
                if (sample.size() < LEGACY_SAMPLE) {
                    size_t take = len < LEGACY_SAMPLE - sample.size() ? len : LEGACY_SAMPLE - sample.size();
                    sample.insert(sample.end(), line, line + take);
                }
            }
        }
        start = end;
    }
    // Seven-bit text with ISO-2022 escapes (ESC $ and ESC ( sequences) is for the detector too.
    if (other_lines == 0 && utf8_lines == 0 && f.bom == 0 && n > 1 &&
        memmem(d, n, "\x1B$", 2) != nullptr) {
        sample.assign(d, d + (n < LEGACY_SAMPLE ? n : LEGACY_SAMPLE));
        other_lines = 1;
    }
    if (other_lines == 0) {
        f.kind = utf8_lines > 0 || f.bom > 0 ? FILE_UTF8 : FILE_ASCII;
        f.encoding = f.kind == FILE_UTF8 ? index_of("UTF-8") : index_of("ASCII");
        f.confidence = 1.0;
        return f;
    }
    f.ncandidates = detect_encodings(sample.data(), int32_t(sample.size()), f.candidates,
                                     FILE_CANDIDATES);
    if (f.ncandidates == 0) {
        f.kind = FILE_UNKNOWN;
        return f;
    }
    f.legacy = f.candidates[0].encoding;
    const bool chance = utf8_lines > 0 && utf8_lines <= CHANCE_LINES &&
                        utf8_lines * 100 <= other_lines &&
                        utf8_by_chance(&encodings[f.legacy].descriptor, d, utf8_spans, other_lines);
    f.kind = utf8_lines > 0 && !chance ? FILE_MIXED : FILE_LEGACY;
    f.encoding = f.kind == FILE_MIXED ? index_of("UTF-8") : f.legacy;
    f.confidence = share_of_best(f, sample.data(), sample.size());
    return f;
}

int32_t raw_lines_set(int fd) {
    constexpr size_t LONG_LINE = size_t(4) << 20;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return -1;
    constexpr size_t PIECE = size_t(1) << 20;
    std::vector<uint8_t> buf(PIECE), sample;
    std::vector<std::pair<size_t, size_t>> lines;  // each raw line's offset and length in sample
    // A line into the sample, when it is not UTF-8 and the sample has room.
    const auto take = [&](const uint8_t* line, size_t len) {
        if (len == 0 || sample.size() >= LEGACY_SAMPLE ||
            (len <= 0x7FFFFFFF && charconv_is_valid_utf8(line, int32_t(len))))
            return;
        const size_t kept = std::min(len, LEGACY_SAMPLE - sample.size());
        lines.push_back({sample.size(), kept});
        sample.insert(sample.end(), line, line + kept);
    };
    size_t have = 0;  // bytes in buf: the unfinished line of the last piece, then the next piece
    off_t at = 0;
    for (bool end = false; !end;) {
        if (have == buf.size() && buf.size() < LONG_LINE) {
            buf.resize(buf.size() * 2);  // a line longer than the buffer
        } else if (have == buf.size()) {
            // A line longer still (passed through unrepaired): its start is taken as a line.
            take(buf.data(), have);
            have = 0;
        }
        ssize_t got = pread(fd, buf.data() + have, buf.size() - have, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        at += got;
        end = got == 0;
        const size_t n = have + size_t(got);
        if (std::memchr(buf.data() + have, 0, size_t(got)) != nullptr) return -1;
        // Whole lines (at the end of the file, the last one too), scanned as one text: a
        // sequence never spans a LF, so the lines that are not UTF-8 are those that hold the
        // bytes where the scan stops.
        const void* last_nl = memrchr(buf.data(), '\n', n);
        const size_t whole =
            end ? n : last_nl != nullptr ? size_t(static_cast<const uint8_t*>(last_nl) - buf.data()) + 1 : 0;
        size_t start = 0;
        while (start < whole) {
            const size_t bad = start + size_t(utf8_valid_prefix(buf.data() + start, int32_t(whole - start)));
            if (bad >= whole) break;
            const void* before = memrchr(buf.data() + start, '\n', bad - start);
            const void* after = std::memchr(buf.data() + bad, '\n', whole - bad);
            const size_t from = before != nullptr ? size_t(static_cast<const uint8_t*>(before) - buf.data()) + 1 : start;
            const size_t stop = after != nullptr ? size_t(static_cast<const uint8_t*>(after) - buf.data()) + 1 : whole;
            take(buf.data() + from, stop - from);
            start = stop;
        }
        start = whole;
        if (start > 0) std::memmove(buf.data(), buf.data() + start, n - start);
        have = n - start;
        if (sample.size() >= LEGACY_SAMPLE) break;
    }
    if (sample.empty()) return -1;
    DetectGuess best[1];
    if (detect_encodings(sample.data(), int32_t(sample.size()), best, 1) < 1 ||
        !legacy_set(best[0].encoding))
        return -1;
    // The lines must be of one set: most of those looked at, each alone, read in it (or as it
    // reads them) at most the weight of reading another set than the file's dearer than in the set
    // they read best in, the sets' priors as files set aside (a short line alone is taken for the
    // commonest set that reads it). A file that gathers lines of several sets is read line by line.
    const charconv_encoding* page = &encodings[best[0].encoding].descriptor;
    std::vector<uint8_t> a, b;
    size_t agree = 0, looked = 0;
    const size_t stride = (lines.size() + CONSISTENCY_LINES - 1) / CONSISTENCY_LINES;
    for (size_t line = 0; line < lines.size(); line += stride) {
        const auto [at, len] = lines[line];
        looked++;
        DetectGuess own[LINE_CANDIDATES];
        const int32_t k = detect_encodings(sample.data() + at, int32_t(len), own, LINE_CANDIDATES);
        int32_t least = INT32_MAX, in_page = INT32_MAX;
        for (int32_t i = 0; i < k; i++) {
            const int32_t text = own[i].cost - Pages.file_prior[own[i].encoding];
            least = std::min(least, text);
            if (in_page == INT32_MAX &&
                (own[i].encoding == best[0].encoding ||
                 reads_alike(page, &encodings[own[i].encoding].descriptor, sample.data() + at, len,
                             a, b)))
                in_page = text;
        }
        agree += in_page != INT32_MAX && in_page - least <= PRIOR_OTHER_THAN_FILE;
    }
    return agree * 2 > looked ? best[0].encoding : -1;
}

bool legacy_set(int32_t encoding) {
    const int32_t kind = encodings[encoding].descriptor.kind;
    return kind == CHARCONV_SINGLE_BYTE || (kind >= CHARCONV_SHIFT_JIS && kind <= CHARCONV_EUC_KR);
}

void file_encoding_name(const FileEncoding& f, char* buf, size_t size) {
    switch (f.kind) {
        case FILE_EMPTY: std::snprintf(buf, size, "empty"); return;
        case FILE_BINARY: std::snprintf(buf, size, "binary (NUL bytes)"); return;
        case FILE_UNKNOWN: std::snprintf(buf, size, "unknown (no encoding reads it cleanly)"); return;
        case FILE_MIXED:
            std::snprintf(buf, size, "UTF-8 with %s lines", encodings[f.legacy].descriptor.name);
            return;
        default:
            std::snprintf(buf, size, "%s%s", encodings[f.encoding].descriptor.name,
                          f.bom > 0 ? " with BOM" : "");
    }
}
