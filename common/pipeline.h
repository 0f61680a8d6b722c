// The job pipeline of the stream path: the pool of Job records, the free and work lists, and the
// workers that run the search on batches of lines.
#pragma once

#include <cstdint>
#include <cstdio>

#include "io_settings.h"
#include "job.h"

// The read buffer (two halves) and the line index (two halves), allocated by pipeline_setup.
extern uint8_t* Readbuf;
extern LineEntry* Readindex;

// Allocates the read buffer, the line index and one Job record per worker thread of the settings
// (kept for the whole run), creates the locks (Output_lock among them) and writes the settings'
// header. Allocation failures write
// "Memory allocation failed\n" (or "... for job %d\n") and end the process with status 1.
void pipeline_setup(const IoSettings* settings);

// Returns when no batch on read-buffer half h is left unfinished, so the reader may refill it.
void pipeline_wait_half(int32_t h);

// Hands the count >= 1 lines of one chunk, on the half starting at buf with the index half
// starting at lines, to a worker: waits for a free Job, counts the batch on its half, starts a
// worker while fewer than the settings' threads exist, and queues the Job.
void pipeline_dispatch(uint8_t* buf, LineEntry* lines, int32_t count);

// Waits until every batch is finished, ends the workers and joins them, closes the stream unless
// it is standard input, releases everything and closes standard output (a write error ends the
// process with status 1).
void pipeline_shutdown(FILE* stream);

// The worker body: takes batches off the work list until it meets the end marker.
void procjob(void* arg);
