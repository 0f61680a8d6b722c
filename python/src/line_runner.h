// Many texts repaired at once: the calling thread and workers over one list, results in order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mojifix/line_policy.h"

// One text of a batch: its bytes (kept alive by the caller) and, after the run, its repair.
struct TextItem {
    const uint8_t* data;
    size_t len;
    std::string out;
};

// The calling thread's LineWork, made on first use and freed when the thread ends. Throws
// std::bad_alloc when it cannot be made.
LineWork* thread_line_work();

// The worker count of threads=0: the programs' default for this machine.
int32_t default_workers();

// Repairs each item with fix_text_buffer on up to `threads` threads (the calling one among
// them; fewer for a small batch). Each item's out receives its repair. Runs without the GIL and
// under the caller's EngineUse. Rethrows the first failure of any thread after all have ended.
void fix_items(const LinePolicy& policy, std::vector<TextItem>* items, int32_t threads);
