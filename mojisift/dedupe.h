// Per-input result deduplication: XXH3 hashes in the Job's growing open-addressing table.
#pragma once

#include <cstdint>

#include "job.h"

// 64-bit XXH3 of exactly the n bytes (seed 0).
uint64_t result_hash(const uint8_t* bytes, int32_t n);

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
int result_seen(Job* job, uint64_t h, int transcode = 0);

// Empties the table at the start of every input, so duplicates are found within one input. A
// table that grew for the last input goes back to its starting size.
void result_seen_clear(Job* job);
