// Large buffers mapped on 2 MiB boundaries and advised for transparent huge pages (or, for
// tables that mostly use their start, against them).
#include "huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

constexpr size_t HUGE_PAGE = size_t{1} << 21;

size_t rounded(size_t size) { return (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1); }

// size bytes mapped on a 2 MiB boundary, in whole huge pages, advised `advice`.
void* aligned_map(size_t size, int advice) {
    const size_t length = rounded(size > 0 ? size : 1);
    // Mapped one huge page longer, then trimmed to the aligned part.
    void* raw = mmap(nullptr, length + HUGE_PAGE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HUGE_PAGE - 1) & ~uintptr_t(HUGE_PAGE - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + length, end = start + length + HUGE_PAGE;
    if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, length, advice);  // advice only
    return p;
}

}  // namespace

void* huge_alloc(size_t size) { return aligned_map(size, MADV_HUGEPAGE); }

void* small_pages_alloc(size_t size) { return aligned_map(size, MADV_NOHUGEPAGE); }

size_t huge_capacity(size_t size) { return rounded(size > 0 ? size : 1); }

void huge_free(void* p, size_t size) {
    if (p != nullptr) munmap(p, rounded(size > 0 ? size : 1));
}
