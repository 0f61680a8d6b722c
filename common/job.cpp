// Preparing and releasing the working memory of a Job record.
#include "job.h"

#include <cstdlib>
#include <cstring>

#include "huge_pages.h"

int job_prepare(Job* job) {
    std::memset(job, 0, sizeof *job);
    job->out = static_cast<uint8_t*>(std::malloc(JOB_OUTSIZE));
    // A huge page's worth: a table that grows for a large input stays in it up to 262,144 slots.
    // On small pages: most runs use only the starting 64 KiB, and a huge page would be zeroed
    // whole for each worker.
    job->seen_capacity = int32_t(huge_capacity(JOB_SEENSIZE * sizeof(uint64_t)) / sizeof(uint64_t));
    job->seen = static_cast<uint64_t*>(
        small_pages_alloc(size_t(job->seen_capacity) * sizeof(uint64_t)));
    job->scratch = static_cast<uint8_t*>(std::malloc(JOB_SCRATCHSIZE));
    job->sugg = static_cast<Suggestion*>(std::calloc(JOB_SUGGSIZE, sizeof(Suggestion)));
    if (job->out == nullptr || job->seen == nullptr || job->scratch == nullptr ||
        job->sugg == nullptr)
        return -1;
    job->outsize = JOB_OUTSIZE;
    job->seensize = JOB_SEENSIZE;
    job->scratchsize = JOB_SCRATCHSIZE;
    return 0;
}

void job_release(Job* job) {
    std::free(job->out);
    huge_free(job->seen, size_t(job->seen_capacity) * sizeof(uint64_t));
    huge_free(job->seen_spare, size_t(job->seen_spare_capacity) * sizeof(uint64_t));
    job->seen_spare = nullptr;
    job->seen_capacity = job->seen_spare_capacity = 0;
    std::free(job->scratch);
    std::free(job->sugg);
    job->out = nullptr;
    job->seen = nullptr;
    job->scratch = nullptr;
    job->sugg = nullptr;
    job->outsize = job->seensize = job->scratchsize = 0;
    job->outlen = job->seencount = job->suggcount = 0;
}
