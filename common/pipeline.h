// The job pipeline shared by both input paths: batches of input lines searched by worker threads,
// whose records are written strictly in input order.
//
// The producer (the stream reader or the argument path, on the main thread) copies or reads
// input into a ring of chunks, cuts its lines into batches and submits them. Any idle worker takes
// the next batch and searches its lines with its own Job. The worker that finishes the batch next
// in line writes it, and the finished batches after it, in sequence (one worker at a time holds
// this writing role; there is no writer thread to wake). A fixed number of batch slots bounds the
// work in flight. A batch's records fill output segments taken one at a time from a shared pool
// as they are written, and given back once the batch is written. The pool is a stack, the
// segment given back last lent first, so a run only ever touches as many segments as were
// in use at once, and these stay warm. A worker takes a batch only while fewer than two per
// worker and one more, from the next to be written on, hold segments: the pool never runs dry.
//
// Records are never torn: a batch's output reaches standard output only as a whole, in order,
// or, when it outgrows out_max, from its own worker once every earlier batch is written and
// before any later one is. The output of -j N is the output of -j 1.
#pragma once

#include <cstdint>

#include "io_settings.h"
#include "job.h"

// The sizes of the pipeline; tests use small ones so that every boundary comes often.
struct PipelineGeometry {
    int32_t chunks;            // input buffers in the ring, 2 or more
    uint32_t chunk_size;       // bytes of each input buffer
    int32_t batch_lines;       // lines of a batch at most
    int32_t batch_bytes;       // a batch is closed once its lines hold this many bytes
    int32_t slots_per_thread;  // batch slots per worker thread (two more in all)
    int32_t out_segment;       // bytes of one output segment: a batch's records fill segments
                               // taken one at a time from a pool shared by all batches
    int32_t out_max;           // bytes a batch buffers at most (in whole segments); beyond, it
                               // writes them out in its turn
};

// The production sizes: chunks of 1.25 MiB, batches of 256 lines or 64 KiB.
extern const PipelineGeometry DEFAULT_GEOMETRY;

// One input buffer of the ring. `pending` counts its submitted batches whose lines are not yet
// searched; the producer writes a chunk only where no such batch reads.
struct Chunk {
    uint8_t* data;
    uint32_t size;
    int32_t pending;
};

// One batch of lines, from submission until its output is written.
struct Batch {
    int64_t seq;          // position in input order, from 0
    int64_t first_line;   // lines begun in the batches before it (see LINE_END_PASS_MORE)
    Chunk* chunk;         // the chunk its lines are in
    LineEntry* lines;     // room for batch_lines entries, offsets from chunk->data
    int32_t count;
    int32_t line_cap;     // lines it takes at most (see pipeline_batch_full)
    int64_t line_bytes;   // bytes of its lines, to close the batch at batch_bytes
    int64_t end_offset;   // the producer's input position after its last line (for progress)
    uint8_t** segs;       // the output segments it holds, its records in order (room for
                          // out_max / out_segment)
    int32_t* seg_len;     // bytes of records in each (the worker's Job has the last one's
                          // until the search ends)
    int32_t nsegs;        // segments holding its unwritten records
    int32_t held;         // segments it holds: nsegs, and spares after a write in its turn
    int32_t state;        // free, busy (filled, queued or searched), done (searched, unwritten)
    int32_t turn;         // 1 once every earlier batch is written: its worker may write
    int64_t out_total;    // bytes its worker wrote itself, in its turn
};

// Called by the writing role after each written batch with the input position reached and the
// number of lines written so far (the progress line).
using progress_fn = void (*)(void* arg, int64_t offset, int64_t lines);

// Allocates the chunks, the batch slots and one Job record per worker thread (each worker
// prepares its own, with the program's state, when it starts), creates Output_lock and writes
// the settings' header. Allocation failures write "Memory allocation failed\n" (or "... for job
// %d\n", from a worker) and end the process with status 1.
void pipeline_start(const IoSettings* settings, const PipelineGeometry* geometry,
                    progress_fn progress, void* progress_arg);

// The next chunk of the ring, once no submitted batch reads it any more.
Chunk* pipeline_next_chunk();

// The batch being filled (a free slot is waited for when there is none), with count 0 on a
// fresh one. Its lines all lie in `chunk`.
Batch* pipeline_batch(Chunk* chunk);

// Whether the batch being filled is full: it holds batch_lines lines, or batch_bytes bytes, or
// as many lines as the batches searched so far suggest will write half of out_max (at
// first a few), so that a worker seldom waits for its batch's turn to write.
bool pipeline_batch_full(const Batch* batch);

// Submits the batch being filled, if it holds a line, for a worker; starts a worker while fewer
// than the settings' threads exist.
void pipeline_submit();

// After the last submission: waits until every batch is searched and written, ends the workers,
// releases everything (standard output stays open).
void pipeline_finish();

// For output_append, when `len` bytes do not fit in the batch's current segment: appends them,
// filling it and further segments from the pool. A batch that holds out_max bytes waits for its
// turn and writes them first, then reuses its segments.
void pipeline_append(Job* job, const void* bytes, int32_t len);
