// The stream input path: the inputs are the lines of a file or of standard input, read in chunks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io_settings.h"
#include "job.h"

// The geometry of the reader on the stream path. A chunk is one byte shorter than its buffer
// half, so the byte behind any chunk is inside the half.
enum : uint32_t {
    READ_HALF_SIZE = 0x1900000,      // one buffer half
    READ_CHUNK_MAX = 0x18fffff,      // bytes read into a half at most
};
enum : int32_t {
    READ_INDEX_MAX = 0x320000,       // LineEntry records per index half: lines per chunk at most
    READ_LINE_MAX = 0x40000,         // a line of this many bytes or more is skipped
};

// What splitting one chunk left behind.
struct ChunkSplit {
    int32_t count;         // lines recorded in the index
    uint32_t carry_start;  // offset of the unfinished tail that goes to the front of the next chunk
    uint32_t carry_len;    // its length; 0 when nothing is carried
    int32_t skipping;      // 1 when the chunk ended inside an over-long line: the next chunk drops
                           // everything up to and including that line's newline
};

// Splits the `total` bytes at `chunk` into lines, filling `index` (room for index_max records)
// with their offsets and lengths. Lines end in LF or CR LF; a line of line_max bytes or more
// before its LF (a CR counted) is skipped. $HEX[...] lines are decoded in place when do_hex is
// set. Not at the end of the input, the unfinished tail is reported for carrying, and so is
// everything after the line that fills the index. At the end of the input the tail is the last
// line (processed when it holds 1 to line_max - 1 bytes after its line end is taken off), and
// chunk[total] is overwritten with a LF, so the chunk needs one byte of room behind it.
// `skipping` says the chunk starts inside an over-long line whose rest is to be dropped.
ChunkSplit split_chunk(uint8_t* chunk, uint32_t total, int32_t at_end, int32_t skipping,
                       LineEntry* index, int32_t index_max, int32_t line_max, int32_t do_hex);

// The chunk reader: two buffer halves and two index halves used in turn, and the carry-over
// between them. Needs chunk_max > line_max + 1, so a carried tail always leaves room to read.
struct StreamReader {
    FILE* in;
    uint8_t* buf;            // two halves of chunk_max + 1 bytes each
    LineEntry* index;        // two halves of index_max records each
    uint32_t chunk_max;
    int32_t index_max;
    int32_t line_max;
    int32_t do_hex;
    int32_t cache_index;     // the half the next chunk goes to
    const uint8_t* last_left;  // carried tail, inside the other half
    uint32_t last_cnt;         // its length; 0 when nothing is carried
    int32_t skipping;        // the next chunk starts inside an over-long line
    int32_t read_errno;      // errno of a failed read, 0 when none
};

// A reader on `in` over the given halves, starting with half 0.
StreamReader stream_reader(FILE* in, uint8_t* buf, LineEntry* index, uint32_t chunk_max,
                           int32_t index_max, int32_t line_max, int32_t do_hex);

// Half h of the reader's buffer and of its index.
uint8_t* reader_half(const StreamReader* r, int32_t h);
LineEntry* reader_index(const StreamReader* r, int32_t h);

// Reads and splits the next chunk into half cache_index, then flips cache_index. The caller makes
// sure no one reads that half any more. Returns the number of lines recorded on that half (0 is
// possible when the chunk held only parts of over-long lines), or -1 when the reader has ended:
// the input is exhausted, or a read failed (read_errno is then set).
int32_t read_chunk(StreamReader* r);

// Runs the stream path on the file `path`; "-" or a null path stands for standard input.
// Returns the exit status of the run (1 when the file cannot be opened or a read failed).
int run_stream_input(const char* path, const IoSettings* settings);
