// Per-input result deduplication: XXH3 hashes, linear probing in a table that doubles as it fills.
#include "dedupe.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "huge_pages.h"

namespace {

// The transcode mark: the lowest bit of a slot (see seen_key).
constexpr uint64_t MARK = 1;

// The slot that holds key, or the empty slot where it belongs; -1 when the table is full.
int64_t probe(const uint64_t* seen, int32_t size, uint64_t key) {
    const uint32_t mask = static_cast<uint32_t>(size - 1);
    uint32_t i = static_cast<uint32_t>(key >> 32 ^ key) & mask;
    for (int32_t t = 0; t < size; t++) {
        const uint64_t v = seen[i];
        if (v == 0 || (v & ~MARK) == key) return i;
        i = (i + 1) & mask;
    }
    return -1;
}

// The largest table memory kept from one input to the next: one huge page.
constexpr size_t KEPT_BYTES = size_t{1} << 21;

// Moves every recorded key into a table twice the size, in the spare memory (which becomes the
// table's, the table's old memory the spare). False when memory cannot be had.
bool grow(Job* job) {
    const int32_t size = job->seensize;
    if (size > (1 << 29)) return false;
    const size_t bytes = size_t(size) * 2 * sizeof(uint64_t);
    if (job->seen_spare == nullptr || size_t(job->seen_spare_capacity) * sizeof(uint64_t) < bytes) {
        // On huge pages: a large table is written all over, a page fault for every 4 KiB else.
        uint64_t* spare = static_cast<uint64_t*>(huge_alloc(bytes));
        if (spare == nullptr) return false;
        huge_free(job->seen_spare, size_t(job->seen_spare_capacity) * sizeof(uint64_t));
        job->seen_spare = spare;
        job->seen_spare_capacity = int32_t(huge_capacity(bytes) / sizeof(uint64_t));
    } else {
        std::memset(job->seen_spare, 0, bytes);  // kept from an earlier input
    }
    uint64_t* bigger = job->seen_spare;
    for (int32_t i = 0; i < size; i++) {
        const uint64_t v = job->seen[i];
        if (v != 0) bigger[probe(bigger, size * 2, v & ~MARK)] = v;
    }
    job->seen_spare = job->seen;
    std::swap(job->seen_capacity, job->seen_spare_capacity);
    job->seen = bigger;
    job->seensize = size * 2;
    return true;
}

}  // namespace

int result_seen_full(Job* job, uint64_t h, int transcode) {
    if (job->seensize <= 0) return SEEN_NEW;
    const uint64_t key = seen_key(h);
    int64_t i = probe(job->seen, job->seensize, key);
    if (i >= 0 && job->seen[i] != 0) {
        if (transcode && !(job->seen[i] & MARK)) {
            job->seen[i] |= MARK;
            return SEEN_OTHER_STAGE;
        }
        return SEEN_BEFORE;
    }
    return i < 0 ? SEEN_NEW : result_record(job, key, uint32_t(i), transcode);
}

int result_record(Job* job, uint64_t key, uint32_t i, int transcode) {
    // New: make room first, so the table stays at most three quarters full.
    int64_t at = i;
    if (4 * int64_t(job->seencount + 1) > 3 * int64_t(job->seensize) && grow(job))
        at = probe(job->seen, job->seensize, key);
    if (at < 0) return SEEN_NEW;  // full and no memory to grow: not recorded
    job->seen[at] = key | (transcode ? MARK : 0);
    if (job->seencount < JOB_SEENLOG) job->seenlog[job->seencount] = int32_t(at);
    job->seencount++;
    return SEEN_NEW;
}

void result_seen_clear(Job* job) {
    if (job->seensize > JOB_SEENSIZE) {
        // An unusually large input: back to the starting size. Memory of up to one huge page is
        // kept for the next large input; more is given back (and the large table kept, emptied,
        // when a small one cannot be had).
        if (size_t(job->seen_spare_capacity) * sizeof(uint64_t) > KEPT_BYTES) {
            huge_free(job->seen_spare, size_t(job->seen_spare_capacity) * sizeof(uint64_t));
            job->seen_spare = nullptr;
            job->seen_spare_capacity = 0;
        }
        if (size_t(job->seen_capacity) * sizeof(uint64_t) > KEPT_BYTES) {
            uint64_t* small = static_cast<uint64_t*>(huge_alloc(KEPT_BYTES));
            if (small != nullptr) {
                huge_free(job->seen, size_t(job->seen_capacity) * sizeof(uint64_t));
                job->seen = small;
                job->seen_capacity = int32_t(KEPT_BYTES / sizeof(uint64_t));
                job->seensize = JOB_SEENSIZE;
            } else {
                std::memset(job->seen, 0, sizeof(uint64_t) * size_t(job->seensize));
            }
        } else {
            std::memset(job->seen, 0, sizeof(uint64_t) * JOB_SEENSIZE);
            job->seensize = JOB_SEENSIZE;
        }
    } else if (job->seencount <= JOB_SEENLOG) {
        // Most inputs fill a few slots: emptying just those saves a 64 KiB fill per input.
        for (int32_t k = 0; k < job->seencount; k++) job->seen[job->seenlog[k]] = 0;
    } else if (job->seensize > 0) {
        std::memset(job->seen, 0, sizeof(uint64_t) * size_t(job->seensize));
    }
    job->seencount = 0;
}
