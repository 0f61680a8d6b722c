// yarn threads: launch, the end-of-thread bookkeeping, join, join_all in order of ending, destruct.
#include "internal.h"

#include <cerrno>
#include <new>

struct yarn_thread {
    pthread_t tid;
    int32_t finished;  // 0 while the body runs, 1 once the thread has ended (or was cancelled)
    yarn_thread* next;
};

namespace {

// What launch hands to the new thread; the thread releases it when the body is over.
struct yarn_launch_args {
    void (*func)(void*);
    void* arg;
};

// Its mutex guards `threads` and every record in it; its value counts the records of threads that
// have ended and are not joined yet; its condition is broadcast whenever a thread ends.
constinit yarn_lock threads_lock{PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0};

// Launched threads not yet joined, most recently launched or most recently ended first.
yarn_thread* threads = nullptr;

// Lowers the count of ended threads that wait to be joined; caller possesses threads_lock.
void count_one_joined()
{
    threads_lock.value.store(threads_lock.value.load(std::memory_order_relaxed) - 1,
                             std::memory_order_relaxed);
}

// The end-of-thread bookkeeping: marks the calling thread's record as ended, moves it to the
// front of the list so join_all takes it before threads that ended earlier, and wakes join_all.
void reenter()
{
    possess(&threads_lock);
    pthread_t me = pthread_self();
    yarn_thread** link = &threads;
    while (*link != nullptr && !pthread_equal((*link)->tid, me))
        link = &(*link)->next;
    yarn_thread* mine = *link;
    if (mine == nullptr)
        fail(EINVAL);
    mine->finished = 1;
    if (link != &threads) {
        *link = mine->next;
        mine->next = threads;
        threads = mine;
    }
    twist(&threads_lock, TWIST_ADD, 1);
}

// Runs when ignition's frame is left, by the body's return or by the unwinding that a
// cancellation (or pthread_exit) starts, so the bookkeeping happens exactly once either way.
struct ignition_end {
    yarn_launch_args* args;

    ~ignition_end()
    {
        // A cancellation that arrives after the body returned must not interrupt the bookkeeping
        // (a user release function might hold a cancellation point).
        int previous;
        if (int ret = pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous))
            fail(ret);
        my_free(args);
        reenter();
    }
};

void* ignition(void* launch_record)
{
    auto* args = static_cast<yarn_launch_args*>(launch_record);
    ignition_end end{args};
    args->func(args->arg);
    return nullptr;
}

// Unlinks a record from `threads`; caller possesses threads_lock. Not in the list: fail(22).
void unlink(yarn_thread* thread)
{
    yarn_thread** link = &threads;
    while (*link != nullptr && *link != thread)
        link = &(*link)->next;
    if (*link == nullptr)
        fail(EINVAL);
    *link = thread->next;
}

}  // namespace

yarn_thread* launch(void (*body)(void*), void* arg)
{
    auto* args = new (yarn_malloc(sizeof(yarn_launch_args))) yarn_launch_args{body, arg};

    // Held until the record is in the list, so the new thread's reenter finds it.
    possess(&threads_lock);
    auto* thread = new (yarn_malloc(sizeof(yarn_thread))) yarn_thread{};
    pthread_attr_t attr;
    if (int ret = pthread_attr_init(&attr))
        fail(ret);
    if (int ret = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_JOINABLE))
        fail(ret);
    if (int ret = pthread_create(&thread->tid, &attr, ignition, args))
        fail(ret);
    if (int ret = pthread_attr_destroy(&attr))
        fail(ret);
    thread->finished = 0;
    thread->next = threads;
    threads = thread;
    release(&threads_lock);
    return thread;
}

void join(yarn_thread* thread)
{
    if (int ret = pthread_join(thread->tid, nullptr))
        fail(ret);
    possess(&threads_lock);
    unlink(thread);
    if (thread->finished)
        count_one_joined();
    release(&threads_lock);
    my_free(thread);
}

int join_all()
{
    possess(&threads_lock);
    int count = 0;
    while (threads != nullptr) {
        wait_for(&threads_lock, WAIT_NOT_EQUAL, 0);
        // The first ended record is the thread that ended last: reenter put it at the front.
        yarn_thread* ended = threads;
        while (ended != nullptr && !ended->finished)
            ended = ended->next;
        if (ended == nullptr)
            fail(EINVAL);
        // Joined under the mutex: the thread has left reenter and has only to return.
        if (int ret = pthread_join(ended->tid, nullptr))
            fail(ret);
        count_one_joined();
        unlink(ended);
        my_free(ended);
        count++;
    }
    release(&threads_lock);
    return count;
}

void destruct(yarn_thread* thread)
{
    if (int ret = pthread_cancel(thread->tid))
        fail(ret);
    join(thread);
}
