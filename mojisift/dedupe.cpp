// Per-input result deduplication: FNV-1a hashes, linear probing in a fixed table.
#include "dedupe.h"

#include <algorithm>
#include <cstring>

uint64_t fnv1a64(const uint8_t* bytes, int32_t n) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (int32_t i = 0; i < n; i++) {
        h ^= bytes[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

int result_seen(Job* job, uint64_t h) {
    const int32_t size = job->seensize;
    if (size <= 0) return 0;
    uint64_t* seen = job->seen;
    if (job->seenfull) return std::binary_search(seen, seen + size, h) ? 1 : 0;
    uint32_t i = static_cast<uint32_t>(h % static_cast<uint64_t>(size));
    for (int32_t t = 0; t < size; t++) {
        // A hash of 0 lands in an empty slot and leaves it reading as empty; that is accepted:
        // such a result is simply never recognised as a duplicate.
        if (seen[i] == 0) {
            seen[i] = h;
            if (job->seencount < JOB_SEENLOG) job->seenlog[job->seencount] = int32_t(i);
            job->seencount++;
            return 0;
        }
        if (seen[i] == h) return 1;
        if (++i == static_cast<uint32_t>(size)) i = 0;
    }
    // Full table and h not in it: h is not recorded. No slot is empty, so none will be filled
    // again for this input and the probe layout no longer matters: sorted, the table answers
    // later lookups by bisection instead of a scan of every slot, with the same answers.
    std::sort(seen, seen + size);
    job->seenfull = 1;
    return 0;
}

void result_seen_clear(Job* job) {
    // Most inputs fill a few slots: emptying just those saves a 64 KiB fill per input. Once more
    // were filled than the log holds (a full, sorted table always is), every slot is emptied.
    if (job->seencount <= JOB_SEENLOG) {
        for (int32_t k = 0; k < job->seencount; k++) job->seen[job->seenlog[k]] = 0;
    } else if (job->seensize > 0) {
        std::memset(job->seen, 0, sizeof(uint64_t) * job->seensize);
    }
    job->seencount = 0;
    job->seenfull = 0;
}
