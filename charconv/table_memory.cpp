// Start-up tables packed in huge-page blocks that are never given back.
#include "table_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace {

constexpr size_t BLOCK = size_t{1} << 21;

std::mutex Lock;
uint8_t* Next = nullptr;  // the free part of the current block
size_t Left = 0;

// A fresh block of BLOCK bytes on a BLOCK boundary, or null.
uint8_t* map_block() {
    void* raw = mmap(nullptr, 2 * BLOCK, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + BLOCK - 1) & ~uintptr_t(BLOCK - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const uintptr_t tail = aligned + BLOCK, end = start + 2 * BLOCK;
    if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
#if defined(MADV_HUGEPAGE)
    madvise(reinterpret_cast<void*>(aligned), BLOCK, MADV_HUGEPAGE);  // advice only
#endif
    return reinterpret_cast<uint8_t*>(aligned);
}

}  // namespace

void* charconv_table_memory(size_t size) {
    size = (size + 63) & ~size_t(63);
    if (size == 0 || size > BLOCK / 4) return std::calloc(1, size > 0 ? size : 1);
    std::lock_guard<std::mutex> hold(Lock);
    if (size > Left) {
        uint8_t* block = map_block();
        if (block == nullptr) return std::calloc(1, size);
        Next = block;
        Left = BLOCK;
    }
    void* p = Next;
    Next += size;
    Left -= size;
    return p;
}
