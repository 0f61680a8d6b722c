// Per-input result deduplication: FNV-1a hashes in the Job's open-addressing table.
#pragma once

#include <cstdint>

#include "job.h"

// 64-bit FNV-1a over exactly the n bytes (an empty string hashes to the offset basis).
uint64_t fnv1a64(const uint8_t* bytes, int32_t n);

// Nonzero when h is already recorded in the Job's table; otherwise records h (when a free slot
// is met on its probe path) and returns 0. A full table records nothing more and answers 0.
int result_seen(Job* job, uint64_t h);

// Empties the table: done at the start of every input, so duplicates are found within one input.
void result_seen_clear(Job* job);
