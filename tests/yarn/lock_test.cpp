// Tests of yarn locks: the wait and twist kinds, peeking, and waking waiters that test differently.
#include "yarn.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

constexpr int64_t min64 = INT64_MIN;
constexpr int64_t max64 = INT64_MAX;

// A thread that possesses the lock, waits for (kind, number) and notes the value it saw when the
// wait returned. It raises `ready` while it possesses the lock, so once the test thread has
// possessed the lock after seeing `ready`, the waiter is either blocked inside wait_for or has
// come out of it; `returned` (written under the lock) tells which.
struct waiter {
    yarn_lock* lock;
    wait_kind kind;
    int64_t number;
    std::atomic<bool> ready{false};
    bool returned = false;
    int64_t seen = 0;
    std::thread thread;

    waiter(yarn_lock* l, wait_kind k, int64_t n) : lock(l), kind(k), number(n)
    {
        thread = std::thread([this] {
            possess(lock);
            ready = true;
            wait_for(lock, kind, number);
            returned = true;
            seen = peek_lock(lock);
            release(lock);
        });
    }
    ~waiter()
    {
        if (thread.joinable())
            thread.join();
    }
};

// Possesses the lock once every waiter is inside wait_for or done with it.
void possess_after(yarn_lock* lock, std::initializer_list<waiter*> waiters)
{
    for (waiter* w : waiters)
        while (!w->ready)
            std::this_thread::yield();
    possess(lock);
}

TEST(lock_test, wait_kinds)
{
    struct row {
        int kind;
        int64_t value;  // the lock's value when the wait starts
        int64_t number;
        bool at_once;
        int64_t later;  // for a wait that blocks: a value that meets its test
    };
    const row rows[] = {
        {WAIT_EQUAL, 0, 0, true, 0},
        {WAIT_EQUAL, 1, 0, false, 0},
        {WAIT_EQUAL, -1, -1, true, 0},
        {WAIT_EQUAL, min64, max64, false, max64},
        {WAIT_NOT_EQUAL, 0, 0, false, 1},
        {WAIT_NOT_EQUAL, -1, 0, true, 0},
        {WAIT_GREATER, 0, -1, true, 0},
        {WAIT_GREATER, 0, 0, false, 1},
        {WAIT_GREATER, -1, -2, true, 0},
        {WAIT_GREATER, -1, 0, false, 7},  // signed: -1 is not above 0
        {WAIT_GREATER, min64, max64 - 1, false, max64},
        {WAIT_LESS, -1, 0, true, 0},
        {WAIT_LESS, 0, 0, false, -1},
        {WAIT_LESS, 0, -1, false, min64},
        {WAIT_LESS, min64, max64, true, 0},
        {WAIT_LESS, max64, min64 + 1, false, min64},
        {4, 0, 0, true, 0},  // unknown kinds do not wait
        {-1, 5, 5, true, 0},
        {100, max64, min64, true, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << ", value " << r.value
                                        << ", number " << r.number);
        yarn_lock* lock = new_lock(r.value);
        {
            waiter w(lock, wait_kind(r.kind), r.number);
            possess_after(lock, {&w});
            EXPECT_EQ(w.returned, r.at_once);
            if (r.at_once && !w.returned) {
                // Nothing is known to end this wait: leave the waiter (and its lock) behind.
                release(lock);
                w.thread.detach();
                continue;
            }
            if (w.returned) {
                release(lock);
            } else {
                // Neither a value that fails the test nor a twist of an unknown kind ends it.
                twist(lock, twist_kind(9), r.later);
                possess(lock);
                twist(lock, TWIST_SET, r.value);
                possess(lock);
                EXPECT_FALSE(w.returned);
                twist(lock, TWIST_SET, r.later);
            }
            w.thread.join();
            EXPECT_TRUE(w.returned);
            EXPECT_EQ(w.seen, r.at_once ? r.value : r.later);
        }
        free_lock(lock);
    }
}

TEST(lock_test, twist_kinds)
{
    struct row {
        int64_t value;
        int kind;
        int64_t number;
        int64_t after;
    };
    const row rows[] = {
        {5, TWIST_SET, -3, -3},
        {min64, TWIST_SET, max64, max64},
        {5, TWIST_ADD, -7, -2},
        {-2, TWIST_ADD, 2, 0},
        {max64, TWIST_ADD, 1, min64},  // wraps around
        {min64, TWIST_ADD, -1, max64},
        {5, 5, 100, 5},  // unknown kinds change nothing
        {5, -1, 100, 5},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "value " << r.value << ", kind " << r.kind
                                        << ", number " << r.number);
        yarn_lock* lock = new_lock(r.value);
        EXPECT_EQ(peek_lock(lock), r.value);
        possess(lock);
        twist(lock, twist_kind(r.kind), r.number);
        EXPECT_EQ(peek_lock(lock), r.after);
        // twist released the lock: it can be possessed again.
        possess(lock);
        release(lock);
        free_lock(lock);
    }
    free_lock(nullptr);
}

// One twist wakes every waiter, whatever its test, and each returns only when its own test holds.
TEST(lock_test, two_waiters_with_different_tests)
{
    // Both tests hold after one twist: both waiters return.
    {
        yarn_lock* lock = new_lock(5);
        {
            waiter equal(lock, WAIT_EQUAL, 0);
            waiter less(lock, WAIT_LESS, 3);
            possess_after(lock, {&equal, &less});
            EXPECT_FALSE(equal.returned);
            EXPECT_FALSE(less.returned);
            twist(lock, TWIST_SET, 0);
            equal.thread.join();
            less.thread.join();
            EXPECT_EQ(equal.seen, 0);
            EXPECT_EQ(less.seen, 0);
        }
        free_lock(lock);
    }
    // The twist meets one test only: the other waiter is woken too but must wait on.
    {
        yarn_lock* lock = new_lock(5);
        {
            waiter equal(lock, WAIT_EQUAL, 0);
            waiter greater(lock, WAIT_GREATER, 5);
            possess_after(lock, {&equal, &greater});
            twist(lock, TWIST_SET, 0);
            equal.thread.join();
            EXPECT_EQ(equal.seen, 0);
            // The pause gives the woken GREATER waiter time to look at 0 and go back to waiting;
            // the test holds whether or not it has looked yet.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            possess(lock);
            EXPECT_FALSE(greater.returned);
            twist(lock, TWIST_SET, 9);
            greater.thread.join();
            EXPECT_EQ(greater.seen, 9);
        }
        free_lock(lock);
    }
}

// A lock used from many threads counts exactly: the waiter returns once all additions are in.
TEST(lock_test, concurrent_additions)
{
    constexpr int threads = 8, additions = 1000;
    yarn_lock* lock = new_lock(0);
    {
        waiter done(lock, WAIT_EQUAL, threads * additions);
        std::thread adders[threads];
        for (auto& t : adders)
            t = std::thread([lock] {
                for (int i = 0; i < additions; i++) {
                    possess(lock);
                    twist(lock, TWIST_ADD, 1);
                }
            });
        for (auto& t : adders)
            t.join();
        done.thread.join();
        EXPECT_EQ(done.seen, threads * additions);
    }
    free_lock(lock);
}

}  // namespace
