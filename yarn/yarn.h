// yarn: a small POSIX thread library: locks with a waitable value, launch and join, fatal failure.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Nothing here returns an error. Every failure of the thread system, every null from the
// allocator and every inconsistency of the thread list ends the process through fail().

// ---------------------------------------------------------------------------------------------
// Locks

// A mutex, a condition variable and a signed 64-bit value whose meaning belongs to the user.
// Created only by new_lock, destroyed by free_lock.
struct yarn_lock;

// What wait_for waits for: it returns when the value compared (signed) with the given number
// meets the test. A kind outside this table makes wait_for return at once.
enum wait_kind : int {
    WAIT_EQUAL = 0,      // value == number
    WAIT_NOT_EQUAL = 1,  // value != number
    WAIT_GREATER = 2,    // value > number
    WAIT_LESS = 3,       // value < number
};

// The change twist makes to the value. A kind outside this table changes nothing (the waiters
// are still woken and the lock is still released).
enum twist_kind : int {
    TWIST_SET = 0,  // value = number
    TWIST_ADD = 1,  // value += number (number may be negative; wraps around on overflow)
};

// Returns a new lock holding `value`, allocated with the allocation function of yarn_mem.
// Never returns null (allocation failure: fail(12)).
yarn_lock* new_lock(int64_t value);

// Acquires the lock. Using a lock always goes: possess, any number of wait_for calls and reads or
// writes of the data it protects, then exactly one of release or twist.
void possess(yarn_lock* lock);

// Releases a lock the caller possesses, without waking anyone.
void release(yarn_lock* lock);

// Caller possesses the lock: changes its value as `kind` says, wakes every thread waiting on it
// (whatever it waits for), then releases it. The only operation that wakes waiters.
void twist(yarn_lock* lock, twist_kind kind, int64_t number);

// Caller possesses the lock: waits until the value meets `kind` against `number` and returns
// still possessing it. Returns at once when the test already holds, or for an unknown kind.
// While waiting the lock is given up, so other threads can possess and twist it.
void wait_for(yarn_lock* lock, wait_kind kind, int64_t number);

// Returns the lock's value without acquiring it; the value may be stale.
int64_t peek_lock(yarn_lock* lock);

// Destroys the lock and releases its memory with the release function of yarn_mem. Null does
// nothing. The lock must be neither possessed nor waited on.
void free_lock(yarn_lock* lock);

// ---------------------------------------------------------------------------------------------
// Threads

// One launched thread, from launch until it is joined (by join, join_all or destruct).
struct yarn_thread;

// Starts a joinable thread running body(arg) and returns its record. Never returns null.
yarn_thread* launch(void (*body)(void*), void* arg);

// Waits for the thread to end, then forgets its record (the pointer is invalid afterwards).
void join(yarn_thread* thread);

// Joins every launched thread that is not joined yet, each as soon as it has ended; of threads
// that have already ended, the one that ended last is joined first. Returns how many it joined
// (0 at once when there are none). Threads launched while it runs are joined as well.
int join_all();

// Cancels the thread (it ends at its next cancellation point), then joins it as join does. The
// thread's end-of-thread bookkeeping runs once, whether it was cancelled or had already ended.
// Locks the thread possessed at that moment stay possessed.
void destruct(yarn_thread* thread);

// ---------------------------------------------------------------------------------------------
// Settings and failure

// Replaces the allocation and release functions used for every object of the library (locks,
// thread records, launch records); malloc and free by default. Set it before the first object is
// made, or make sure each object is released by the function that matches the one that made it.
void yarn_mem(void* (*lease)(size_t), void (*vacate)(void*));

// Put in front of failure messages; "yarn" by default.
extern const char* yarn_prefix;

// Called with the error number by fail() before it writes its message; none by default.
extern void (*yarn_abort)(int err);

// Fatal failure: calls yarn_abort if set, writes "<prefix>: out of memory (12) -- aborting" when
// err is 12 (ENOMEM) or "<prefix>: internal pthread error (<err>) -- aborting" otherwise to
// standard error, and ends the process with status 12 for ENOMEM, 11 for EAGAIN and 22 for any
// other error number.
[[noreturn]] void fail(int err);
