// Many texts repaired at once: the calling thread and workers over one list, results in order.
#include "line_runner.h"

#include <unistd.h>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

#include "common/cli_support.h"
#include "mojifix/text_repair.h"

namespace {

// Items taken at a time: enough to keep the shared counter cold, few enough to balance.
constexpr size_t BLOCK = 64;
// Bytes of text below which workers are not worth their start.
constexpr size_t SMALL_BATCH = 64 * 1024;

struct WorkRelease {
    void operator()(LineWork* w) const { line_work_free(w); }
};

}  // namespace

LineWork* thread_line_work() {
    thread_local std::unique_ptr<LineWork, WorkRelease> work;
    if (!work) {
        work.reset(line_work_new());
        if (!work) throw std::bad_alloc();
    }
    return work.get();
}

int32_t default_workers() { return default_thread_count(sysconf(_SC_NPROCESSORS_ONLN)); }

void fix_items(const LinePolicy& policy, std::vector<TextItem>* items, int32_t threads) {
    const size_t n = items->size();
    size_t bytes = 0;
    for (const TextItem& t : *items) bytes += t.len;
    size_t blocks = (n + BLOCK - 1) / BLOCK;
    size_t workers = threads > 0 ? size_t(threads) : 1;
    if (workers > blocks) workers = blocks;
    if (bytes < SMALL_BATCH) workers = 1;

    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_lock;
    auto run = [&] {
        try {
            LineWork* work = thread_line_work();
            for (;;) {
                size_t first = next.fetch_add(BLOCK, std::memory_order_relaxed);
                if (first >= n) return;
                size_t last = first + BLOCK < n ? first + BLOCK : n;
                for (size_t i = first; i < last; i++) {
                    TextItem& t = (*items)[i];
                    fix_text_buffer(policy, t.data, t.len, work, &t.out);
                }
            }
        } catch (...) {
            std::lock_guard<std::mutex> g(failure_lock);
            if (!failure) failure = std::current_exception();
            next.store(n, std::memory_order_relaxed);  // the others stop at their next block
        }
    };
    std::vector<std::thread> pool;
    try {
        for (size_t i = 1; i < workers; i++) pool.emplace_back(run);
    } catch (const std::system_error&) {
        // No more threads to be had: the ones started and this one do the work.
    }
    run();
    for (std::thread& t : pool) t.join();
    if (failure) std::rethrow_exception(failure);
}
