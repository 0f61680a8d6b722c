// The Job's output buffer, its flush to standard output under Output_lock, and the field encoders.
#pragma once

#include <cstdint>
#include <cstring>

#include "hex_kernels.h"
#include "job.h"
#include "yarn.h"

// Serialises every write to standard output. Created by the input path before the first input
// (value 0, never waited on) and freed at its end.
extern yarn_lock* Output_lock;

// output_append when the bytes do not fit in the Job's buffer (or len <= 0).
void output_append_slow(Job* job, const void* bytes, int32_t len);

// Appends len bytes to the Job's buffer. When they would fill it, the buffered bytes are written
// to standard output first (under Output_lock); an append of the buffer's size or more is then
// written directly. len <= 0 does nothing. On the pipeline (job->batch set) they go on into the
// batch's next output segment instead, and are written only in the batch's turn (pipeline.h).
// Inline: most appends are a few bytes that fit, often of a length known where it is called.
inline void output_append(Job* job, const void* bytes, int32_t len) {
    if (len > 0 && job->outlen + len < job->outsize) {
        std::memcpy(job->out + job->outlen, bytes, static_cast<size_t>(len));
        job->outlen += len;
        return;
    }
    output_append_slow(job, bytes, len);
}

// Writes what the Job has buffered to standard output under Output_lock and empties the buffer.
// Called by the Job's owner at the end of its work. Does nothing while the Job works on a
// pipeline batch, whose records the pipeline writes in input order.
void output_flush(Job* job);

// Writes len bytes straight to standard output under Output_lock (the TSV header, large appends).
void output_write(const void* bytes, int32_t len);

// Writes the pieces (count of them, lens[i] bytes each) one after another to standard output
// under Output_lock, so no other write comes between them; returns their bytes.
int64_t output_write_pieces(uint8_t* const* pieces, const int32_t* lens, int32_t count);

// A function the process calls when a write has failed, just before it ends (to remove a
// temporary file, say); null for none. It must be async-signal-safe.
extern void (*output_failure_hook)();

// Flushes and closes standard output at the end of a run. Like every write, a failure writes
// "Write error: ..." on standard error and ends the process with status 1.
void output_close();

// A double quote, two lowercase hex digits per byte, a double quote.
void emit_hex_str(Job* job, const uint8_t* bytes, int32_t len);

// The bytes as a JSON string literal, quotes included. Well-formed UTF-8 passes unchanged;
// quote, backslash and control bytes are escaped, and so is every byte that is not part of a
// well-formed UTF-8 sequence (as \u00XX), so the line stays valid UTF-8 and valid JSON.
// Returns 1 when the bytes were well-formed UTF-8 throughout (charconv_is_valid_utf8), else 0.
int32_t emit_json_str(Job* job, const uint8_t* bytes, int32_t len);

// The bytes unchanged, or "$HEX[" lowercase hex "]" when hex is set and some byte is outside
// 0x20..0x7E or is a colon. Nothing at all for an empty field.
void emit_data(Job* job, const uint8_t* bytes, int32_t len, int32_t hex);

// emit_data and a line feed, written by emit_data_line below when it is not done in one step.
void emit_data_line_slow(Job* job, const uint8_t* bytes, int32_t len, int32_t hex);

// emit_data and a line feed. Inline: the common case is one step, with room for the longer
// form whichever the bytes take.
inline void emit_data_line(Job* job, const uint8_t* bytes, int32_t len, int32_t hex) {
    if (hex && job->outlen + 2 * int64_t(len) + 7 < job->outsize) {
        job->outlen += Hex_kernels.data_line(job->out + job->outlen, bytes, len);
        return;
    }
    emit_data_line_slow(job, bytes, len, hex);
}
