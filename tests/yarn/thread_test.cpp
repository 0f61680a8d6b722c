// Tests of yarn threads: join_all's count and order, join, destruct, and yarn_mem's allocator.
#include "yarn.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Every test runs with a counting allocator installed through yarn_mem, which also notes the
// order in which blocks are released; at the end every block the library took is back.
std::atomic<int> leased, vacated;
constexpr int max_noted = 256;
void* noted[max_noted];
std::atomic<int> noted_count;

void* counting_lease(size_t size)
{
    leased++;
    return malloc(size);
}

void counting_vacate(void* block)
{
    vacated++;
    int at = noted_count++;
    if (at < max_noted)
        noted[at] = block;
    free(block);
}

class thread_test : public testing::Test {
protected:
    void SetUp() override
    {
        leased = vacated = noted_count = 0;
        yarn_mem(counting_lease, counting_vacate);
    }
    void TearDown() override
    {
        yarn_mem(malloc, free);
        EXPECT_EQ(leased, vacated);
    }
};

// The kernel identity of the calling thread, published for threads that wait for its end.
void publish_tid(std::atomic<pid_t>* tid) { tid->store(gettid()); }

// Returns once the thread with that kernel identity has ended completely: its task is gone,
// so its end-of-thread bookkeeping is done.
void await_exit(std::atomic<pid_t>* tid)
{
    while (tid->load() == 0)
        std::this_thread::yield();
    std::string task = "/proc/self/task/" + std::to_string(tid->load());
    while (access(task.c_str(), F_OK) == 0)
        std::this_thread::yield();
}

void add_one(void* counter)
{
    possess(static_cast<yarn_lock*>(counter));
    twist(static_cast<yarn_lock*>(counter), TWIST_ADD, 1);
}

void launch_child(void* counter)
{
    launch(add_one, counter);
    add_one(counter);
}

void wait_for_gate(void* gate)
{
    possess(static_cast<yarn_lock*>(gate));
    wait_for(static_cast<yarn_lock*>(gate), WAIT_EQUAL, 1);
    release(static_cast<yarn_lock*>(gate));
}

// Proves that the library's count of ended, unjoined threads is 0: with a stale count join_all
// would look for an ended thread while the only one still waits at its gate, and fail.
void expect_no_ended_thread_left()
{
    yarn_lock* gate = new_lock(0);
    launch(wait_for_gate, gate);
    std::thread opener([gate] {
        // The pause gives join_all the chance to look before the gate opens; the result holds
        // either way.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        possess(gate);
        twist(gate, TWIST_SET, 1);
    });
    EXPECT_EQ(join_all(), 1);
    opener.join();
    free_lock(gate);
}

TEST_F(thread_test, join_all_without_threads)
{
    EXPECT_EQ(join_all(), 0);
    EXPECT_EQ(leased, 0);
}

TEST_F(thread_test, join_all_joins_every_thread)
{
    yarn_lock* counter = new_lock(0);
    for (int i = 0; i < 3; i++)
        launch(add_one, counter);
    EXPECT_EQ(join_all(), 3);
    EXPECT_EQ(peek_lock(counter), 3);

    // Threads launched by threads being joined are joined too.
    for (int i = 0; i < 5; i++)
        launch(launch_child, counter);
    EXPECT_EQ(join_all(), 10);
    EXPECT_EQ(peek_lock(counter), 13);

    // A launch record and a thread record per thread, plus the lock.
    EXPECT_EQ(leased, 1 + 2 * 13);
    free_lock(counter);
}

struct ordered_pair {
    std::atomic<pid_t> first_tid{0}, second_tid{0};
};

void end_first(void* pair) { publish_tid(&static_cast<ordered_pair*>(pair)->first_tid); }

void end_second(void* pair)
{
    auto* p = static_cast<ordered_pair*>(pair);
    publish_tid(&p->second_tid);
    await_exit(&p->first_tid);
}

// Of threads that ended before join_all looked, the one that ended last is joined first, even
// when it was launched first.
TEST_F(thread_test, join_all_takes_the_latest_ended_first)
{
    ordered_pair pair;
    yarn_thread* later = launch(end_second, &pair);
    yarn_thread* earlier = launch(end_first, &pair);
    await_exit(&pair.second_tid);

    noted_count = 0;
    EXPECT_EQ(join_all(), 2);
    // join_all releases each thread record right after joining it.
    ASSERT_EQ(noted_count, 2);
    EXPECT_EQ(noted[0], later);
    EXPECT_EQ(noted[1], earlier);
}

TEST_F(thread_test, join_one_thread)
{
    yarn_lock* counter = new_lock(0);
    yarn_lock* gate = new_lock(0);
    yarn_thread* waiting = launch(wait_for_gate, gate);
    yarn_thread* adding = launch(add_one, counter);
    join(adding);
    EXPECT_EQ(peek_lock(counter), 1);
    possess(gate);
    twist(gate, TWIST_SET, 1);
    join(waiting);
    EXPECT_EQ(join_all(), 0);

    // join of a thread that has already ended takes it off the count of ended threads.
    std::atomic<pid_t> tid{0};
    yarn_thread* ended = launch([](void* t) { publish_tid(static_cast<std::atomic<pid_t>*>(t)); },
                                &tid);
    await_exit(&tid);
    join(ended);
    expect_no_ended_thread_left();
    free_lock(gate);
    free_lock(counter);
}

void run_until_cancelled(void* started)
{
    possess(static_cast<yarn_lock*>(started));
    twist(static_cast<yarn_lock*>(started), TWIST_SET, 1);
    // No lock is possessed here, so the cancellation leaves none behind.
    for (;;) {
        pthread_testcancel();
        std::this_thread::yield();
    }
}

// destruct of a running thread: it is cancelled, its launch record is released, and its
// end-of-thread bookkeeping runs once (no stale count of ended threads is left behind).
TEST_F(thread_test, destruct_running_thread)
{
    yarn_lock* started = new_lock(0);
    yarn_thread* thread = launch(run_until_cancelled, started);
    possess(started);
    wait_for(started, WAIT_EQUAL, 1);
    release(started);
    destruct(thread);
    EXPECT_EQ(leased, 3);
    EXPECT_EQ(vacated, 2);
    expect_no_ended_thread_left();
    free_lock(started);
}

// destruct of a thread that has already ended: the cancellation finds nothing to stop and the
// bookkeeping is not run a second time.
TEST_F(thread_test, destruct_ended_thread)
{
    std::atomic<pid_t> tid{0};
    yarn_thread* thread = launch([](void* t) { publish_tid(static_cast<std::atomic<pid_t>*>(t)); },
                                 &tid);
    await_exit(&tid);
    destruct(thread);
    expect_no_ended_thread_left();
}

// A thread ended by cancellation or pthread_exit counts as ended for join_all.
TEST_F(thread_test, cancelled_thread_is_joined_by_join_all)
{
    launch([](void*) {
        pthread_cancel(pthread_self());
        pthread_testcancel();
        ADD_FAILURE() << "the cancellation did not stop the thread";
    }, nullptr);
    launch([](void*) {
        pthread_exit(nullptr);
    }, nullptr);
    EXPECT_EQ(join_all(), 2);
    EXPECT_EQ(leased, 4);
    expect_no_ended_thread_left();
}

// Many threads ending in any order are all joined, each exactly once.
TEST_F(thread_test, join_all_many_threads)
{
    constexpr int count = 64;
    yarn_lock* counter = new_lock(0);
    for (int i = 0; i < count; i++)
        launch(add_one, counter);
    EXPECT_EQ(join_all(), count);
    EXPECT_EQ(peek_lock(counter), count);
    EXPECT_EQ(leased, 1 + 2 * count);
    free_lock(counter);
}

// yarn_mem's functions make and release every object: a lock is one block, released by
// free_lock; a thread is two blocks, both released once it is joined.
TEST_F(thread_test, yarn_mem_routes_every_object)
{
    yarn_lock* lock = new_lock(0);
    EXPECT_EQ(leased, 1);
    free_lock(lock);
    EXPECT_EQ(vacated, 1);
    EXPECT_EQ(noted[0], static_cast<void*>(lock));

    yarn_lock* counter = new_lock(0);
    yarn_thread* thread = launch(add_one, counter);
    EXPECT_EQ(leased, 4);
    join(thread);
    EXPECT_EQ(vacated, 3);
    EXPECT_EQ(noted[2], static_cast<void*>(thread));
    free_lock(counter);
}

}  // namespace
