// Large, long-lived buffers on transparent huge pages: one page fault per 2 MiB touched, not 512.
#pragma once

#include <cstddef>

// size bytes of zero-filled memory, aligned to 2 MiB and advised for huge pages where the system
// has them (else plain pages of the same mapping). Untouched parts cost no memory until written.
// Returns null when the memory cannot be had.
void* huge_alloc(size_t size);

// Like huge_alloc (the same alignment and capacity, given back by huge_free) but on small pages:
// for a table that may grow through the whole buffer but whose start is usually all it uses, so
// a short run faults in a few 4 KiB pages rather than zeroing a whole huge page.
void* small_pages_alloc(size_t size);

// The bytes a huge_alloc of `size` actually maps (whole huge pages), all of them usable.
size_t huge_capacity(size_t size);

// Gives back a huge_alloc buffer of `size` bytes (the size it was asked with). Null does nothing.
void huge_free(void* p, size_t size);
