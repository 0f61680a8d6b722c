// The job pipeline of the stream path: Job pool, free and work lists, workers, orderly shutdown.
//
// Every shared item has one guard and no thread holds two locks at once: the free list and its
// count under FreeWaiting, the work list and its count under WorkWaiting, the unfinished batches
// of each read-buffer half under ReadBuf0 and ReadBuf1, standard output under Output_lock.
#include "pipeline.h"

#include <cstdlib>
#include <cstring>

#include "output.h"
#include "yarn.h"

uint8_t* Readbuf = nullptr;
LineEntry* Readindex = nullptr;

// Both buffers hold two halves and 16 bytes of slack.
static const size_t READ_ALLOC = 0x3200010;

static Job* Jobs = nullptr;
static Job* FreeHead = nullptr;
static Job** FreeTail = &FreeHead;  // the link to fill next
static Job* WorkHead = nullptr;
static Job** WorkTail = &WorkHead;
static yarn_lock* FreeWaiting = nullptr;  // value: records on the free list
static yarn_lock* WorkWaiting = nullptr;  // value: entries on the work list, the end marker included
static yarn_lock* ReadBuf0 = nullptr;     // value: unfinished batches on half 0
static yarn_lock* ReadBuf1 = nullptr;     // ... on half 1
static int32_t Workthread = 0;            // workers launched; main thread only
static IoSettings Settings;               // set up before the first worker starts
static int32_t JobCount = 1;                  // Job records and workers at most

static yarn_lock* half_lock(int32_t h) { return h == 0 ? ReadBuf0 : ReadBuf1; }

void pipeline_setup(const IoSettings* settings) {
    Settings = *settings;
    JobCount = settings->threads > 0 ? settings->threads : 1;
    Readbuf = static_cast<uint8_t*>(std::malloc(READ_ALLOC));
    Readindex = static_cast<LineEntry*>(std::malloc(READ_ALLOC));
    Jobs = static_cast<Job*>(std::calloc(size_t(JobCount), sizeof(Job)));
    if (Readbuf == nullptr || Readindex == nullptr || Jobs == nullptr) {
        std::fputs("Memory allocation failed\n", stderr);
        std::exit(1);
    }
    FreeWaiting = new_lock(JobCount);
    WorkWaiting = new_lock(0);
    ReadBuf0 = new_lock(0);
    ReadBuf1 = new_lock(0);
    Output_lock = new_lock(0);

    FreeHead = nullptr;
    FreeTail = &FreeHead;
    WorkHead = nullptr;
    WorkTail = &WorkHead;
    Workthread = 0;

    for (int32_t j = 0; j < JobCount; j++) {
        // Prepared before it is linked: preparing zeroes the whole record, next included.
        if (job_prepare(&Jobs[j]) != 0) {
            std::fprintf(stderr, "Memory allocation failed for job %d\n", j);
            std::exit(1);
        }
        *FreeTail = &Jobs[j];
        FreeTail = &Jobs[j].next;
    }

    if (Settings.header != nullptr)
        output_write(Settings.header, static_cast<int32_t>(std::strlen(Settings.header)));
}

void pipeline_wait_half(int32_t h) {
    yarn_lock* lock = half_lock(h);
    possess(lock);
    wait_for(lock, WAIT_EQUAL, 0);
    release(lock);
}

void pipeline_dispatch(uint8_t* buf, LineEntry* lines, int32_t count) {
    possess(FreeWaiting);
    wait_for(FreeWaiting, WAIT_NOT_EQUAL, 0);
    Job* job = FreeHead;
    FreeHead = job->next;
    if (FreeHead == nullptr) FreeTail = &FreeHead;
    twist(FreeWaiting, TWIST_ADD, -1);

    job->buf = buf;
    job->lines = lines;
    job->count = count;
    job->next = nullptr;
    job->type = JOB_LINES;

    // Counted before the record is queued, so the worker's decrement can never come first.
    yarn_lock* half = half_lock(buf == Readbuf ? 0 : 1);
    possess(half);
    twist(half, TWIST_ADD, 1);

    if (Workthread < JobCount) {
        launch(procjob, nullptr);
        Workthread++;
    }

    possess(WorkWaiting);
    *WorkTail = job;
    WorkTail = &job->next;
    twist(WorkWaiting, TWIST_ADD, 1);
}

void procjob(void*) {
    for (;;) {
        possess(WorkWaiting);
        wait_for(WorkWaiting, WAIT_NOT_EQUAL, 0);
        Job* job = WorkHead;
        if (job->type == JOB_END) {
            // Left on the list, so every other worker finds it too.
            release(WorkWaiting);
            return;
        }
        WorkHead = job->next;
        if (WorkHead == nullptr) WorkTail = &WorkHead;
        twist(WorkWaiting, TWIST_ADD, -1);
        job->next = nullptr;

        if (job->type == JOB_LINES) {
            for (int32_t i = 0; i < job->count; i++) {
                job->line_end = job->lines[i].end;
                Settings.process_line(job, job->buf + job->lines[i].offset, job->lines[i].length);
            }
        }
        output_flush(job);

        yarn_lock* half = half_lock(job->buf == Readbuf ? 0 : 1);
        possess(half);
        twist(half, TWIST_ADD, -1);

        possess(FreeWaiting);
        *FreeTail = job;
        FreeTail = &job->next;
        twist(FreeWaiting, TWIST_ADD, 1);
    }
}

void pipeline_shutdown(FILE* stream) {
    // Every record back on the free list: nothing is queued or in work, every buffer written.
    possess(FreeWaiting);
    wait_for(FreeWaiting, WAIT_EQUAL, JobCount);
    release(FreeWaiting);

    // The marker is never taken off, so a worker that comes back later finds it at once.
    Job marker;
    std::memset(&marker, 0, sizeof marker);
    marker.type = JOB_END;
    possess(WorkWaiting);
    *WorkTail = &marker;
    WorkTail = &marker.next;
    twist(WorkWaiting, TWIST_ADD, 1);

    join_all();
    if (stream != stdin) std::fclose(stream);

    for (int32_t j = 0; j < JobCount; j++) job_release(&Jobs[j]);
    std::free(Jobs);
    std::free(Readbuf);
    std::free(Readindex);
    Jobs = nullptr;
    Readbuf = nullptr;
    Readindex = nullptr;
    FreeHead = WorkHead = nullptr;
    FreeTail = &FreeHead;
    WorkTail = &WorkHead;
    free_lock(FreeWaiting);
    free_lock(WorkWaiting);
    free_lock(ReadBuf0);
    free_lock(ReadBuf1);
    free_lock(Output_lock);
    FreeWaiting = WorkWaiting = ReadBuf0 = ReadBuf1 = Output_lock = nullptr;
    output_close();
}
