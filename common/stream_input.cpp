// The stream input path: reads a file or standard input in chunks, splits them into lines and
// hands the lines of each chunk to the job pipeline as one batch.
#include "stream_input.h"

#include <cerrno>
#include <cstring>

#include "args_input.h"
#include "pipeline.h"

// Records the line of `len` bytes at offset s (its line end `end` already taken off), decoding the
// $HEX[...] notation in place. Returns the new number of records.
static int32_t record_line(uint8_t* chunk, uint32_t s, int32_t len, int32_t end, LineEntry* index,
                           int32_t k, int32_t do_hex) {
    if (do_hex && len > 5 && std::memcmp(chunk + s, "$HEX[", 5) == 0)
        len = hex_input_decode(chunk + s, len);
    index[k].offset = s;
    index[k].length = len;
    index[k].end = end;
    return k + 1;
}

ChunkSplit split_chunk(uint8_t* chunk, uint32_t total, int32_t at_end, int32_t skipping,
                       LineEntry* index, int32_t index_max, int32_t line_max, int32_t do_hex) {
    ChunkSplit result = {0, 0, 0, 0};
    uint32_t s = 0;
    if (skipping) {
        // The rest of a line already found too long: dropped up to and including its newline,
        // which may well be the last byte of the chunk.
        const void* nl = std::memchr(chunk, '\n', total);
        if (nl == nullptr) {
            result.skipping = at_end ? 0 : 1;
            return result;
        }
        s = uint32_t(static_cast<const uint8_t*>(nl) - chunk) + 1;
    }

    int32_t k = 0;
    while (s < total) {
        uint32_t left = total - s;
        // The last byte of the chunk is left out of the search: a newline there ends the tail,
        // which is only known to be the input's last line once the end of input is seen.
        const void* nl = left > 1 ? std::memchr(chunk + s, '\n', left - 1) : nullptr;
        if (nl == nullptr) {
            bool ends_line = chunk[total - 1] == '\n';
            if (!at_end) {
                // Carried while it may still be a line that is processed: as a middle line it
                // needs fewer than line_max bytes before its LF, as the last line up to line_max
                // with a CR among them. A longer tail is dropped, and when its line goes on, the
                // rest of that line is dropped from the next chunk as well.
                uint32_t before_lf = left - (ends_line ? 1 : 0);
                if (before_lf <= uint32_t(line_max)) {
                    result.carry_start = s;
                    result.carry_len = left;
                } else if (!ends_line) {
                    result.skipping = 1;
                }
            } else {
                chunk[total] = '\n';
                uint32_t len = left - (ends_line ? 1 : 0);
                int32_t end = ends_line ? LINE_END_LF : LINE_END_NONE;
                if (len > 0 && chunk[s + len - 1] == '\r') {
                    len--;
                    if (ends_line) end = LINE_END_CRLF;
                }
                // An empty last line (the input ends with two newlines) is no input.
                if (len >= 1 && len < uint32_t(line_max))
                    k = record_line(chunk, s, int32_t(len), end, index, k, do_hex);
            }
            break;
        }
        uint32_t p = uint32_t(static_cast<const uint8_t*>(nl) - chunk);
        uint32_t n = p - s;  // a CR before the LF is counted
        if (n < uint32_t(line_max)) {
            uint32_t len = n;
            int32_t end = LINE_END_LF;
            if (len > 0 && chunk[p - 1] == '\r') {
                len--;
                end = LINE_END_CRLF;
            }
            k = record_line(chunk, s, int32_t(len), end, index, k, do_hex);
            if (k == index_max) {
                // The index half is full: the rest of the chunk goes to the next one. The LF
                // found is never the last byte, so something always follows it.
                result.carry_start = p + 1;
                result.carry_len = total - p - 1;
                break;
            }
        }
        s = p + 1;
    }
    result.count = k;
    return result;
}

StreamReader stream_reader(FILE* in, uint8_t* buf, LineEntry* index, uint32_t chunk_max,
                           int32_t index_max, int32_t line_max, int32_t do_hex) {
    StreamReader r;
    r.in = in;
    r.buf = buf;
    r.index = index;
    r.chunk_max = chunk_max;
    r.index_max = index_max;
    r.line_max = line_max;
    r.do_hex = do_hex;
    r.cache_index = 0;
    r.last_left = nullptr;
    r.last_cnt = 0;
    r.skipping = 0;
    r.read_errno = 0;
    return r;
}

uint8_t* reader_half(const StreamReader* r, int32_t h) {
    return r->buf + size_t(h) * (size_t(r->chunk_max) + 1);
}

LineEntry* reader_index(const StreamReader* r, int32_t h) {
    return r->index + size_t(h) * size_t(r->index_max);
}

int32_t read_chunk(StreamReader* r) {
    int32_t h = r->cache_index;
    uint8_t* half = reader_half(r, h);
    uint32_t total = r->last_cnt;
    if (total > 0) {
        // The tail sits in the other half, behind the lines of its batch, which no worker reads.
        std::memmove(half, r->last_left, total);
        r->last_cnt = 0;
        r->last_left = nullptr;
    }
    // Once the end or an error has been met no new bytes arrive; a carried tail is still split.
    if (!std::feof(r->in) && !std::ferror(r->in)) {
        errno = 0;
        total += uint32_t(std::fread(half + total, 1, r->chunk_max - total, r->in));
        if (std::ferror(r->in) && r->read_errno == 0) r->read_errno = errno != 0 ? errno : EIO;
    }
    r->cache_index = 1 - h;
    if (total == 0) return -1;

    int32_t at_end = std::feof(r->in) ? 1 : 0;
    ChunkSplit split = split_chunk(half, total, at_end, r->skipping, reader_index(r, h),
                                   r->index_max, r->line_max, r->do_hex);
    if (split.carry_len > 0) {
        r->last_left = half + split.carry_start;
        r->last_cnt = split.carry_len;
    }
    r->skipping = split.skipping;
    // A chunk of nothing but over-long lines is no reason to stop while more input follows.
    if (split.count == 0 && (at_end || std::ferror(r->in))) return -1;
    return split.count;
}

int run_stream_input(const char* path, const IoSettings* settings) {
    FILE* in = stdin;
    if (path != nullptr && std::strcmp(path, "-") != 0) {
        in = std::fopen(path, "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "Can't open: %s\n", path);
            return 1;
        }
    }

    pipeline_setup(settings);
    StreamReader reader = stream_reader(in, Readbuf, Readindex, READ_CHUNK_MAX, READ_INDEX_MAX,
                                        READ_LINE_MAX, settings->hex);
    for (;;) {
        int32_t h = reader.cache_index;
        pipeline_wait_half(h);
        int32_t count = read_chunk(&reader);
        if (count < 0) break;
        if (count > 0) pipeline_dispatch(reader_half(&reader, h), reader_index(&reader, h), count);
    }
    int read_errno = reader.read_errno;
    pipeline_shutdown(in);

    // What was read before the failure has been searched; the rest is lost, which must not end
    // in status 0.
    if (read_errno != 0) {
        std::fprintf(stderr, "Read error: %s: %s\n", in == stdin ? "standard input" : path,
                     std::strerror(read_errno));
        return 1;
    }
    return 0;
}
