// The per-thread Job record: a batch of input lines and all the working memory of one searcher.
#pragma once

#include <cstdint>

struct Batch;

enum { JOB_LINES = 1, JOB_END = 99 };

// Capacities fixed for the whole run.
enum : int32_t {
    JOB_OUTSIZE = 0x200000,       // output buffer, flushed whenever an append would fill it
    JOB_SEENSIZE = 8192,          // starting deduplication slots (a power of two); the table
                                  // doubles as one input's distinct results fill it
    JOB_SCRATCHSIZE = 0x340000,   // one conversion's output: 13 times the largest input line
    JOB_SUGGSIZE = 10,            // the ten best suggestions of one input
    JOB_SEENLOG = 2048,           // slot numbers remembered so a sparse table clears cheaply
};

// One kept mojibake suggestion (filled by the suggestion ranking). A slot is zero-filled before
// it is written; the text fields are NUL-terminated and cut to fit.
struct Suggestion {
    int32_t score;        // 1..1000
    int32_t output_len;   // bytes stored in output, at most 512
    int32_t errors;       // error flag of the conversion (0 = clean)
    char op[16];
    char enc[64];
    char target[64];      // empty when absent
    char strategy[32];    // empty when absent
    uint8_t output[512];  // the first output_len bytes of the result
};

// How an input line ended, for programs that write one line per input line with its own end.
// The last three come only from a stream read with IoSettings::conserve: a CR that ends the
// input; and the pieces of an over-long line, which are to be written exactly as they are (the
// last piece holds the line's LF, when it has one). A piece of the first kind begins a line.
enum : int32_t {
    LINE_END_NONE = 0,
    LINE_END_LF = 1,
    LINE_END_CRLF = 2,
    LINE_END_CR = 3,
    LINE_END_PASS = 4,
    LINE_END_PASS_MORE = 5,
};

// One line of a batch: its offset from the batch buffer, its length and how it ended.
struct LineEntry {
    uint32_t offset;
    int32_t length;
    int32_t end = LINE_END_LF;  // a LINE_END_ value
};

struct Job {
    Job* next;           // unused by the pipeline; kept null
    uint8_t* buf;        // input buffer holding the lines of the batch in work
    LineEntry* lines;    // the entries of the batch in work
    int32_t count;       // lines in the batch in work
    int32_t type;        // JOB_LINES while a batch is in work
    uint8_t* out;        // output buffer (the batch's own while a batch is in work)
    int32_t outlen;      // bytes of out in use; always below outsize between calls
    int32_t outsize;
    uint64_t* seen;      // deduplication slots, 0 = empty; owned (huge_alloc, room for
                         // seen_capacity slots), the table moves to seen_spare as it grows
    int32_t seensize;    // slots in seen, a power of two
    int32_t seencount;   // slots filled for the current input
    int32_t seen_capacity;        // slots seen's memory holds
    uint64_t* seen_spare;         // the memory a growing table moves to (huge_alloc), or null
    int32_t seen_spare_capacity;  // slots seen_spare holds
    uint8_t* scratch;    // result buffer of every conversion
    int32_t scratchsize;
    Suggestion* sugg;    // suggestion slots, sorted by descending score
    int32_t suggcount;
    int32_t seenlog[JOB_SEENLOG];  // the slots filled first for the current input
    void* state;         // the program's own per-thread working memory (IoSettings::make_state)
    Batch* batch;        // the batch in work on the pipeline, null elsewhere: out is then
                         // the batch's current output segment, and a full one is followed by
                         // the next
    int32_t line_end;    // the LINE_END_ value of the input being processed (NONE for arguments)
    int64_t line_number; // 1-based number of that line in its input path's run (the pieces of
                         // an over-long line share one number)
};

// Zeroes every field of *job and allocates its four buffers (seen and sugg zero-filled).
// Returns 0 on success, -1 when an allocation failed; the caller reports the failure (nothing
// allocated so far is released, as the caller ends the process).
int job_prepare(Job* job);

// Releases the four buffers of *job and nulls their pointers. The record itself belongs to the
// caller.
void job_release(Job* job);
