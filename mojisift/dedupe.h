// Per-input result deduplication: XXH3 hashes in the Job's growing open-addressing table.
#pragma once

#include <cstdint>

#include "job.h"

#ifndef XXH_INLINE_ALL
#define XXH_INLINE_ALL
#endif
#include <xxhash.h>

// 64-bit XXH3 of exactly the n bytes (seed 0).
inline uint64_t result_hash(const uint8_t* bytes, int32_t n) {
    return XXH3_64bits(bytes, n > 0 ? static_cast<size_t>(n) : 0);
}

// What result_seen found.
enum : int {
    SEEN_NEW = 0,          // not recorded before: recorded now
    SEEN_BEFORE = 1,       // already recorded
    SEEN_OTHER_STAGE = 2,  // recorded by the decode or encode stage only, met now by transcode
};

// Looks h up in the Job's table for the current input and records it when it is new. `transcode`
// is 1 when the transcode stage asks: its first sight of a result that an earlier stage recorded
// answers SEEN_OTHER_STAGE (once; later sights answer SEEN_BEFORE). The table doubles before it
// is three quarters full, so every distinct result stays recorded; only when memory for a larger
// table cannot be had does a full table stop recording, as a fixed table would.
inline int result_seen(Job* job, uint64_t h, int transcode = 0);

// The slow paths of result_seen: a full table, and the recording of a new key at slot i.
int result_seen_full(Job* job, uint64_t h, int transcode);
int result_record(Job* job, uint64_t key, uint32_t i, int transcode);

// A slot holds the hash with its lowest bit replaced by the transcode mark; 0 is an empty slot,
// so a hash that would be 0 is kept as 2.
inline uint64_t seen_key(uint64_t h) {
    const uint64_t k = h & ~uint64_t{1};
    return k != 0 ? k : 2;
}

inline int result_seen(Job* job, uint64_t h, int transcode) {
    if (job->seencount >= job->seensize) return result_seen_full(job, h, transcode);
    const uint64_t key = seen_key(h);
    uint64_t* const seen = job->seen;
    const uint32_t mask = static_cast<uint32_t>(job->seensize - 1);
    uint32_t i = static_cast<uint32_t>(key >> 32 ^ key) & mask;
    for (;;) {  // an empty slot ends the probe: the table is not full
        const uint64_t v = seen[i];
        if (v == 0) {
            // New: recorded here unless the table must grow first (to stay at most three
            // quarters full).
            if (4 * int64_t(job->seencount + 1) > 3 * int64_t(job->seensize))
                return result_record(job, key, i, transcode);
            seen[i] = key | (transcode ? 1 : 0);
            if (job->seencount < JOB_SEENLOG) job->seenlog[job->seencount] = int32_t(i);
            job->seencount++;
            return SEEN_NEW;
        }
        if ((v & ~uint64_t{1}) == key) {
            if (transcode && !(v & 1)) {
                seen[i] = v | 1;
                return SEEN_OTHER_STAGE;
            }
            return SEEN_BEFORE;
        }
        i = (i + 1) & mask;
    }
}

// Empties the table at the start of every input, so duplicates are found within one input. A
// table that grew for the last input goes back to its starting size.
void result_seen_clear(Job* job);
