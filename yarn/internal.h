// yarn's private layout of a lock and the allocator hooks, shared by its source files.
#pragma once

#include "yarn.h"

#include <pthread.h>

#include <atomic>

struct yarn_lock {
    pthread_mutex_t mutex;
    pthread_cond_t condition;
    // Changed only by the possessor, but atomic so that peek_lock may read it without the mutex.
    std::atomic<int64_t> value;
};

// The functions that make and release every library object (see yarn_mem).
extern void* (*my_malloc_f)(size_t);
extern void (*my_free)(void*);

// my_malloc_f that never returns null: a null ends the process with fail(12).
void* yarn_malloc(size_t size);
