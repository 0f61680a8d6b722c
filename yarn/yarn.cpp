// yarn: allocator hooks, failure prefix and abort hook, and the fatal failure routine.
#include "internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void* (*my_malloc_f)(size_t) = malloc;
void (*my_free)(void*) = free;

const char* yarn_prefix = "yarn";
void (*yarn_abort)(int) = nullptr;

void yarn_mem(void* (*lease)(size_t), void (*vacate)(void*))
{
    my_malloc_f = lease;
    my_free = vacate;
}

void* yarn_malloc(size_t size)
{
    void* block = my_malloc_f(size);
    if (block == nullptr)
        fail(ENOMEM);
    return block;
}

void fail(int err)
{
    if (yarn_abort != nullptr)
        yarn_abort(err);
    fprintf(stderr, "%s: %s (%d) -- aborting\n", yarn_prefix,
            err == ENOMEM ? "out of memory" : "internal pthread error", err);
    // The status tells the two conditions a caller may want to retry apart from everything else.
    exit(err == ENOMEM ? 12 : err == EAGAIN ? 11 : 22);
}
