// Start-up tables packed in huge-page blocks that are never given back.
#include "table_memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "huge_pages.h"

namespace {

constexpr size_t BLOCK = size_t{1} << 21;

std::mutex Lock;
uint8_t* Next = nullptr;  // the free part of the current block
size_t Left = 0;

}  // namespace

void* charconv_table_memory(size_t size) {
    size = (size + 63) & ~size_t(63);
    if (size == 0 || size > BLOCK / 4) return std::calloc(1, size > 0 ? size : 1);
    std::lock_guard<std::mutex> hold(Lock);
    if (size > Left) {
        auto* block = static_cast<uint8_t*>(huge_alloc(BLOCK));
        if (block == nullptr) return std::calloc(1, size);
        Next = block;
        Left = BLOCK;
    }
    void* p = Next;
    Next += size;
    Left -= size;
    return p;
}
