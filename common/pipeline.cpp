// The job pipeline: chunk ring, batch slots, workers and the writing role that passes between
// them.
//
// Locks (no thread ever holds two at once):
//   WorkLock  guards Submitted, Taken and WorkEnding: the queue of batches waiting for a worker.
//   DoneLock  guards the slots' states, the chunks' pending counts, NextWrite, Writing and
//             the pool of free output segments: the writing role, and the hand-over of
//             free slots, chunks and output segments back to the producer and the workers.
//   FreeLock  guards FreedSlots, FreeNeed, FreeWanted and Starving: the producer's wait for free
//             slots.
//   Output_lock serialises the writes to standard output.
// The value of each lock counts its changes: a thread that waits for a condition on the data it
// guards waits for the value to change and tests again. FreeLock changes only when the producer
// has asked to be woken and what it asked for has come: it sleeps while several slots free up
// instead of waking at every one, taking a core from a worker each time, unless a worker runs
// out of batches; then one free slot is enough.
#include "pipeline.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "huge_pages.h"
#include "output.h"
#include "yarn.h"

const PipelineGeometry DEFAULT_GEOMETRY = {
    3,                              // chunks
    0x100000 + 0x40000 + 16,        // 1 MiB of reads, a carried line, slack
    256,                            // batch_lines
    0x10000,                        // batch_bytes
    12,                             // slots_per_thread
    0x40000,                        // out_segment
    0x400000,                       // out_max
};

enum { SLOT_FREE = 0, SLOT_BUSY = 1, SLOT_DONE = 2 };

static IoSettings Settings;
static PipelineGeometry Geometry;
static progress_fn Progress = nullptr;
static void* ProgressArg = nullptr;

static Chunk* Chunks = nullptr;
static int32_t NextChunk = 0;        // producer only
static Batch* Slots = nullptr;
static int32_t SlotCount = 0;
// The slots' line lists and segment lists, each one block (a block this large is mapped, not
// carved from the heap, and a slot's part is touched only once the slot is used: many threads
// make many slots, of which a short input uses few).
static LineEntry* SlotLines = nullptr;
static uint8_t** SlotSegs = nullptr;
static int32_t* SlotSegLen = nullptr;
static Batch* Filling = nullptr;     // producer only: the batch being filled, or null
static int64_t NextSeq = 0;          // producer only: the sequence number of the next batch
static int64_t LinesBegun = 0;       // producer only: lines begun in the batches submitted

static Job* Jobs = nullptr;          // prepared by their own worker as it starts
static int32_t JobCount = 0;
static uint8_t** JobOwnOut = nullptr;  // each Job's own buffer, put back at the end
static int32_t* JobOwnOutsize = nullptr;
static int32_t Workthread = 0;       // producer only: workers launched

static yarn_lock* WorkLock = nullptr;
static int64_t Submitted = 0;        // batches queued so far
static int64_t Taken = 0;            // batches taken by workers so far
static int32_t WorkEnding = 0;       // no more batches will come

static yarn_lock* FreeLock = nullptr;
static int64_t FreedSlots = 0;       // batches written so far, each freeing its slot (NextWrite,
                                     // kept here so the producer's wait needs FreeLock alone)
static int64_t FreeNeed = 0;         // the FreedSlots that frees the slot the producer needs
static int64_t FreeWanted = 0;       // the FreedSlots the producer waits for, or 0
static int32_t Starving = 0;         // a worker found no batch since the producer last looked

static yarn_lock* DoneLock = nullptr;
static int64_t NextWrite = 0;        // the batch to be written next
// NextWrite, stored after each batch is written: a worker reads it without DoneLock to learn
// that its batch has come to its turn.
static std::atomic<int64_t> NextWriteSeen{0};
static int32_t Writing = 0;          // 1 while a worker holds the writing role
static int64_t LinesWritten = 0;     // the writing role's

// Output segments, lent to a batch as its records fill them, from when a worker takes it until
// it is written. Slots are many and cheap, so that the producer fills many at a time and seldom
// wakes. A worker takes a batch only while fewer than OutCount batches, from the next to be
// written on, hold segments (two per worker and one more, or one per slot when there are fewer
// slots), and a batch holds SegsPerBatch at most: the pool, OutCount times that, never runs
// dry. The stack lends the segment given back last first, so the pages touched are those of
// the most segments ever in use at once, and they stay warm.
static int32_t OutCount = 0;
static int32_t SegsPerBatch = 0;
static int32_t SegCount = 0;
static uint8_t* SegMemory = nullptr;    // every segment, one after another
static uint8_t** FreeSegs = nullptr;    // the free ones, a stack
static int32_t FreeSegCount = 0;

// What the searched batches wrote, per line: the producer closes batches early enough that their
// output is likely to stay within out_max, so no worker waits for its turn (a hint, not a guard).
static std::atomic<int64_t> LinesSearched{0};
static std::atomic<int64_t> BytesProduced{0};
// Lines of a batch while nothing has been searched yet.
static const int32_t FIRST_BATCH_LINES = 16;

[[noreturn]] static void allocation_failed() {
    std::fputs("Memory allocation failed\n", stderr);
    std::exit(1);
}

static Batch* slot_of(int64_t seq) { return &Slots[seq % SlotCount]; }

// Caller possesses `lock`: waits for its next change and returns possessing it again.
static void wait_change(yarn_lock* lock) { wait_for(lock, WAIT_NOT_EQUAL, peek_lock(lock)); }

// Writes the records the batch buffers, in order, and returns their bytes.
static int64_t write_segments(Batch* b) {
    int64_t bytes = output_write_pieces(b->segs, b->seg_len, b->nsegs);
    b->nsegs = 0;
    return bytes;
}

// Caller possesses DoneLock: puts back every segment the batch holds, its first on top.
static void give_back_segments(Batch* b) {
    for (int32_t i = b->held - 1; i >= 0; i--) FreeSegs[FreeSegCount++] = b->segs[i];
    b->held = b->nsegs = 0;
}

// Caller possesses FreeLock: wakes the producer if it waits for what has come, else releases.
static void wake_producer_if_wanted() {
    if (FreeWanted != 0 && FreedSlots >= (Starving ? FreeNeed : FreeWanted)) {
        FreeWanted = 0;
        twist(FreeLock, TWIST_ADD, 1);
    } else {
        release(FreeLock);
    }
}

// Caller possesses DoneLock and has taken the writing role: writes every searched batch from
// NextWrite on, strictly in sequence, frees their slots and segments, and gives the role back.
// Returns without DoneLock. The role passes from worker to worker: whoever finishes the batch
// that is next to be written writes it, and whatever follows it that is already searched.
static void write_in_order() {
    for (;;) {
        Batch* b = slot_of(NextWrite);
        if (b->state != SLOT_DONE || b->seq != NextWrite) break;
        release(DoneLock);
        write_segments(b);
        LinesWritten += b->count;
        if (Progress != nullptr) Progress(ProgressArg, b->end_offset, LinesWritten);
        possess(DoneLock);
        give_back_segments(b);
        b->state = SLOT_FREE;
        b->turn = 0;
        NextWrite++;
        NextWriteSeen.store(NextWrite, std::memory_order_release);
        twist(DoneLock, TWIST_ADD, 1);
        possess(FreeLock);
        FreedSlots++;
        wake_producer_if_wanted();
        possess(DoneLock);
    }
    Writing = 0;
    twist(DoneLock, TWIST_ADD, 1);
}

// Prepares a worker's Job, with the program's state. A failure ends the process at once: the
// other threads go on meanwhile, so nothing is torn down under them.
static void prepare_job(Job* job) {
    const int32_t j = int32_t(job - Jobs);
    bool ok = job_prepare(job) == 0;
    if (ok && Settings.make_state != nullptr) {
        job->state = Settings.make_state();
        ok = job->state != nullptr;
    }
    if (!ok) {
        std::fprintf(stderr, "Memory allocation failed for job %d\n", j);
        _exit(1);
    }
    // A batch brings its own output segments; the Job's buffer is put back at the end.
    JobOwnOut[j] = job->out;
    JobOwnOutsize[j] = job->outsize;
    job->out = nullptr;
    job->outsize = 0;
}

// A worker: prepares its Job, then takes the next batch in sequence and searches its lines with
// it. Workers start one per batch submitted until the settings' count is reached, so a short
// input prepares only the Jobs it uses, and the workers prepare theirs side by side.
static void worker(void* arg) {
    Job* job = static_cast<Job*>(arg);
    prepare_job(job);
    for (;;) {
        possess(WorkLock);
        while (Taken == Submitted && !WorkEnding) {
            // Out of batches: the producer, if it waits for several free slots, need not.
            release(WorkLock);
            possess(FreeLock);
            Starving = 1;
            wake_producer_if_wanted();
            possess(WorkLock);
            if (Taken == Submitted && !WorkEnding) wait_change(WorkLock);
        }
        if (Taken == Submitted) {
            release(WorkLock);
            return;
        }
        Batch* b = slot_of(Taken++);
        release(WorkLock);
        possess(DoneLock);
        // The batches that hold segments lie in [NextWrite, NextWrite + OutCount): this one may
        // take them once it is in that range. The batch NextWrite is in work, never held back.
        while (b->seq >= NextWrite + OutCount) wait_change(DoneLock);
        b->segs[0] = FreeSegs[--FreeSegCount];
        release(DoneLock);
        b->nsegs = b->held = 1;

        uint8_t* base = b->chunk->data;
        job->batch = b;
        job->buf = base;
        job->lines = b->lines;
        job->count = b->count;
        job->type = JOB_LINES;
        job->out = b->segs[0];
        job->outsize = Geometry.out_segment;
        job->outlen = 0;
        job->line_number = b->first_line;
        for (int32_t i = 0; i < b->count; i++) {
            job->line_end = b->lines[i].end;
            if (job->line_end != LINE_END_PASS_MORE) job->line_number++;
            Settings.process_line(job, base + b->lines[i].offset, b->lines[i].length);
        }
        b->seg_len[b->nsegs - 1] = job->outlen;
        int64_t produced = b->out_total;
        for (int32_t i = 0; i < b->nsegs; i++) produced += b->seg_len[i];
        BytesProduced.fetch_add(produced, std::memory_order_relaxed);
        LinesSearched.fetch_add(b->count, std::memory_order_relaxed);
        job->batch = nullptr;
        job->out = nullptr;
        job->outsize = 0;
        job->outlen = 0;

        possess(DoneLock);
        b->chunk->pending--;
        b->state = SLOT_DONE;
        if (!Writing && NextWrite == b->seq) {
            Writing = 1;
            write_in_order();
        } else {
            twist(DoneLock, TWIST_ADD, 1);
        }
    }
}

// The batch's current segment is full: closes it and opens the next, a spare or one from the
// pool. In its turn (every earlier batch written) a batch writes its full segments at once and
// reuses them, so the one in turn keeps a single segment warm in the cache; a batch holding
// SegsPerBatch full segments waits for its turn.
static void next_segment(Job* job, Batch* b) {
    b->seg_len[b->nsegs - 1] = job->outlen;
    if (!b->turn && NextWriteSeen.load(std::memory_order_acquire) == b->seq) b->turn = 1;
    if (!b->turn && b->nsegs == SegsPerBatch) {
        possess(DoneLock);
        while (NextWrite != b->seq) wait_change(DoneLock);
        release(DoneLock);
        b->turn = 1;
    }
    if (b->turn) {
        // Every earlier batch written, and no one writes a later batch before this one is done:
        // until then this worker alone writes, so its bytes follow the earlier batches' without
        // a gap.
        b->out_total += write_segments(b);
    }
    if (b->nsegs == b->held) {
        possess(DoneLock);
        b->segs[b->held++] = FreeSegs[--FreeSegCount];
        release(DoneLock);
    }
    job->out = b->segs[b->nsegs++];
    job->outlen = 0;
}

void pipeline_append(Job* job, const void* bytes, int32_t len) {
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    for (;;) {
        // A segment is filled to one byte short: outlen stays below outsize.
        int32_t room = job->outsize - 1 - job->outlen;
        int32_t n = len < room ? len : room;
        if (n > 0) {
            std::memcpy(job->out + job->outlen, from, size_t(n));
            job->outlen += n;
            from += n;
            len -= n;
        }
        if (len <= 0) return;
        next_segment(job, job->batch);
    }
}

void pipeline_start(const IoSettings* settings, const PipelineGeometry* geometry,
                    progress_fn progress, void* progress_arg) {
    Settings = *settings;
    Geometry = *geometry;
    Progress = progress;
    ProgressArg = progress_arg;
    JobCount = settings->threads > 0 ? settings->threads : 1;
    SlotCount = JobCount * Geometry.slots_per_thread + 2;
    OutCount = 2 * JobCount + 1 < SlotCount ? 2 * JobCount + 1 : SlotCount;
    if (Geometry.out_segment < 2) Geometry.out_segment = 2;  // a segment takes a byte or more
    SegsPerBatch = Geometry.out_max / Geometry.out_segment;
    if (SegsPerBatch < 1) SegsPerBatch = 1;
    SegCount = OutCount * SegsPerBatch;

    Chunks = static_cast<Chunk*>(std::calloc(size_t(Geometry.chunks), sizeof(Chunk)));
    Slots = static_cast<Batch*>(std::calloc(size_t(SlotCount), sizeof(Batch)));
    FreeSegs = static_cast<uint8_t**>(std::calloc(size_t(SegCount), sizeof(uint8_t*)));
    Jobs = static_cast<Job*>(std::calloc(size_t(JobCount), sizeof(Job)));
    JobOwnOut = static_cast<uint8_t**>(std::calloc(size_t(JobCount), sizeof(uint8_t*)));
    JobOwnOutsize = static_cast<int32_t*>(std::calloc(size_t(JobCount), sizeof(int32_t)));
    SlotLines = static_cast<LineEntry*>(
        std::malloc(size_t(SlotCount) * size_t(Geometry.batch_lines) * sizeof(LineEntry)));
    SlotSegs = static_cast<uint8_t**>(
        std::malloc(size_t(SlotCount) * size_t(SegsPerBatch) * sizeof(uint8_t*)));
    SlotSegLen = static_cast<int32_t*>(
        std::malloc(size_t(SlotCount) * size_t(SegsPerBatch) * sizeof(int32_t)));
    if (Chunks == nullptr || Slots == nullptr || FreeSegs == nullptr || Jobs == nullptr ||
        JobOwnOut == nullptr || JobOwnOutsize == nullptr || SlotLines == nullptr ||
        SlotSegs == nullptr || SlotSegLen == nullptr)
        allocation_failed();
    for (int32_t c = 0; c < Geometry.chunks; c++) {
        Chunks[c].data = static_cast<uint8_t*>(huge_alloc(Geometry.chunk_size));
        if (Chunks[c].data == nullptr) allocation_failed();
        Chunks[c].size = Geometry.chunk_size;
    }
    for (int32_t s = 0; s < SlotCount; s++) {
        Batch* b = &Slots[s];
        b->lines = SlotLines + size_t(s) * size_t(Geometry.batch_lines);
        b->segs = SlotSegs + size_t(s) * size_t(SegsPerBatch);
        b->seg_len = SlotSegLen + size_t(s) * size_t(SegsPerBatch);
    }
    // Reserved whole, touched only as segments are first lent.
    SegMemory = static_cast<uint8_t*>(huge_alloc(size_t(SegCount) * size_t(Geometry.out_segment)));
    if (SegMemory == nullptr) allocation_failed();
    for (int32_t k = 0; k < SegCount; k++)  // the first segment is lent first
        FreeSegs[SegCount - 1 - k] = SegMemory + size_t(k) * size_t(Geometry.out_segment);
    FreeSegCount = SegCount;
    NextChunk = 0;
    Filling = nullptr;
    NextSeq = Submitted = Taken = NextWrite = LinesWritten = 0;
    LinesBegun = 0;
    NextWriteSeen = 0;
    LinesSearched = 0;
    BytesProduced = 0;
    WorkEnding = Writing = 0;
    Workthread = 0;
    WorkLock = new_lock(0);
    DoneLock = new_lock(0);
    FreeLock = new_lock(0);
    FreedSlots = FreeNeed = FreeWanted = 0;
    Starving = 0;
    Output_lock = new_lock(0);

    if (Settings.header != nullptr)
        output_write(Settings.header, static_cast<int32_t>(std::strlen(Settings.header)));
}

Chunk* pipeline_next_chunk() {
    Chunk* c = &Chunks[NextChunk];
    NextChunk = (NextChunk + 1) % Geometry.chunks;
    possess(DoneLock);
    while (c->pending != 0) wait_change(DoneLock);
    release(DoneLock);
    return c;
}

// The lines of the next batch: as many as are likely to write half of out_max at most.
static int32_t batch_line_cap() {
    int64_t lines = LinesSearched.load(std::memory_order_relaxed);
    int64_t bytes = BytesProduced.load(std::memory_order_relaxed);
    int64_t cap = Geometry.batch_lines;
    if (lines == 0) {
        cap = FIRST_BATCH_LINES;
    } else if (bytes > 0) {
        int64_t per_line = bytes / lines + 1;
        cap = Geometry.out_max / 2 / per_line;
    }
    if (cap > Geometry.batch_lines) cap = Geometry.batch_lines;
    return cap < 1 ? 1 : int32_t(cap);
}

Batch* pipeline_batch(Chunk* chunk) {
    if (Filling != nullptr) return Filling;
    Batch* b = slot_of(NextSeq);
    // The slot is free once the batch SlotCount before this one is written. When it is not yet,
    // wait until about half the slots are free (the batches so far are all submitted, so they
    // will all be written), then fill them in one go.
    int64_t need = NextSeq - SlotCount + 1;
    possess(FreeLock);
    if (FreedSlots < need) {
        int64_t want = need + (SlotCount / 2 - 1);
        FreeNeed = need;
        FreeWanted = want < NextSeq ? want : NextSeq;
        while (FreedSlots < need) wait_change(FreeLock);
    }
    Starving = 0;  // this batch is on its way
    release(FreeLock);
    possess(DoneLock);
    b->state = SLOT_BUSY;
    release(DoneLock);
    b->seq = NextSeq;
    b->chunk = chunk;
    b->count = 0;
    b->line_bytes = 0;
    b->end_offset = 0;
    b->nsegs = b->held = 0;
    b->out_total = 0;
    b->turn = 0;
    b->line_cap = batch_line_cap();
    Filling = b;
    return b;
}

bool pipeline_batch_full(const Batch* batch) {
    return batch->count >= batch->line_cap || batch->line_bytes >= Geometry.batch_bytes;
}

void pipeline_submit() {
    Batch* b = Filling;
    if (b == nullptr || b->count == 0) return;
    Filling = nullptr;
    NextSeq++;
    b->first_line = LinesBegun;
    for (int32_t i = 0; i < b->count; i++) LinesBegun += b->lines[i].end != LINE_END_PASS_MORE;
    // Counted before the batch is queued, so a worker's decrement never comes first.
    possess(DoneLock);
    b->chunk->pending++;
    release(DoneLock);
    if (Workthread < JobCount) {
        launch(worker, &Jobs[Workthread]);
        Workthread++;
    }
    possess(WorkLock);
    Submitted++;
    twist(WorkLock, TWIST_ADD, 1);
}

void pipeline_finish() {
    if (Filling != nullptr) {
        // An empty batch that was never submitted gives its slot back.
        possess(DoneLock);
        Filling->state = SLOT_FREE;
        release(DoneLock);
        Filling = nullptr;
    }
    possess(WorkLock);
    WorkEnding = 1;
    twist(WorkLock, TWIST_ADD, 1);
    // Each worker leaves only after writing what it may: every batch is written once all are
    // joined (whoever finishes the batch next in line writes it and the searched ones after it).
    join_all();

    for (int32_t j = 0; j < Workthread; j++) {  // the Jobs of the workers that ran
        Job* job = &Jobs[j];
        if (Settings.free_state != nullptr && job->state != nullptr) Settings.free_state(job->state);
        job->state = nullptr;
        job->out = JobOwnOut[j];
        job->outsize = JobOwnOutsize[j];
        job_release(job);
    }
    huge_free(SegMemory, size_t(SegCount) * size_t(Geometry.out_segment));
    for (int32_t c = 0; c < Geometry.chunks; c++) huge_free(Chunks[c].data, Geometry.chunk_size);
    std::free(Chunks);
    std::free(Slots);
    std::free(SlotLines);
    std::free(SlotSegs);
    std::free(SlotSegLen);
    std::free(FreeSegs);
    std::free(Jobs);
    std::free(JobOwnOut);
    std::free(JobOwnOutsize);
    Chunks = nullptr;
    Slots = nullptr;
    SlotLines = nullptr;
    SlotSegs = nullptr;
    SlotSegLen = nullptr;
    SegMemory = nullptr;
    FreeSegs = nullptr;
    FreeSegCount = SegCount = SegsPerBatch = OutCount = 0;
    Jobs = nullptr;
    JobOwnOut = nullptr;
    JobOwnOutsize = nullptr;
    free_lock(WorkLock);
    free_lock(DoneLock);
    free_lock(FreeLock);
    free_lock(Output_lock);
    WorkLock = DoneLock = FreeLock = Output_lock = nullptr;
}
