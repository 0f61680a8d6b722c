// yarn locks: a mutex and condition variable around a signed 64-bit value that threads wait on.
#include "internal.h"

#include <new>

namespace {

// Whether `value` meets the test of `kind`; an unknown kind is always met.
bool meets(wait_kind kind, int64_t value, int64_t number)
{
    switch (kind) {
    case WAIT_EQUAL: return value == number;
    case WAIT_NOT_EQUAL: return value != number;
    case WAIT_GREATER: return value > number;
    case WAIT_LESS: return value < number;
    }
    return true;
}

}  // namespace

yarn_lock* new_lock(int64_t value)
{
    yarn_lock* lock = new (yarn_malloc(sizeof(yarn_lock))) yarn_lock;
    if (int ret = pthread_mutex_init(&lock->mutex, nullptr))
        fail(ret);
    if (int ret = pthread_cond_init(&lock->condition, nullptr))
        fail(ret);
    lock->value.store(value, std::memory_order_relaxed);
    return lock;
}

void possess(yarn_lock* lock)
{
    if (int ret = pthread_mutex_lock(&lock->mutex))
        fail(ret);
}

void release(yarn_lock* lock)
{
    if (int ret = pthread_mutex_unlock(&lock->mutex))
        fail(ret);
}

void twist(yarn_lock* lock, twist_kind kind, int64_t number)
{
    int64_t value = lock->value.load(std::memory_order_relaxed);
    switch (kind) {
    case TWIST_SET: value = number; break;
    // Through unsigned arithmetic, so an overflow wraps instead of being undefined.
    case TWIST_ADD: value = int64_t(uint64_t(value) + uint64_t(number)); break;
    }
    lock->value.store(value, std::memory_order_relaxed);
    if (int ret = pthread_cond_broadcast(&lock->condition))
        fail(ret);
    release(lock);
}

void wait_for(yarn_lock* lock, wait_kind kind, int64_t number)
{
    // A loop, because a wake-up may be spurious or meant for a waiter with another test.
    while (!meets(kind, lock->value.load(std::memory_order_relaxed), number))
        if (int ret = pthread_cond_wait(&lock->condition, &lock->mutex))
            fail(ret);
}

int64_t peek_lock(yarn_lock* lock)
{
    return lock->value.load(std::memory_order_relaxed);
}

void free_lock(yarn_lock* lock)
{
    if (lock == nullptr)
        return;
    if (int ret = pthread_cond_destroy(&lock->condition))
        fail(ret);
    if (int ret = pthread_mutex_destroy(&lock->mutex))
        fail(ret);
    lock->~yarn_lock();
    my_free(lock);
}
