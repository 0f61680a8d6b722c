// Tests of yarn's fatal failures: the message, the hook, the exit statuses, and the paths to them.
#include "yarn.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define YARN_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YARN_TEST_ASAN 1
#endif
#endif

namespace {

// Death tests compare the whole of standard error, not a pattern.
testing::Matcher<const std::string&> stderr_is(const std::string& text) { return text; }

TEST(fail_test, message_and_status)
{
    struct row {
        int err;
        const char* message;
        int status;
    };
    const row rows[] = {
        {12, "yarn: out of memory (12) -- aborting\n", 12},
        {11, "yarn: internal pthread error (11) -- aborting\n", 11},
        {22, "yarn: internal pthread error (22) -- aborting\n", 22},
        {35, "yarn: internal pthread error (35) -- aborting\n", 22},
        {16, "yarn: internal pthread error (16) -- aborting\n", 22},
        {1, "yarn: internal pthread error (1) -- aborting\n", 22},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.err);
        EXPECT_EXIT(fail(r.err), testing::ExitedWithCode(r.status), stderr_is(r.message));
    }
}

void abort_hook(int err) { fprintf(stderr, "hook saw %d\n", err); }

TEST(fail_test, hook_and_prefix)
{
    EXPECT_EXIT(
        {
            yarn_abort = abort_hook;
            yarn_prefix = "mojisift";
            fail(11);
        },
        testing::ExitedWithCode(11),
        stderr_is("hook saw 11\nmojisift: internal pthread error (11) -- aborting\n"));
}

void* no_memory(size_t) { return nullptr; }

int leases_left;
void* lease_then_refuse(size_t size) { return leases_left-- > 0 ? malloc(size) : nullptr; }

void nothing(void*) {}

TEST(fail_test, allocation_failure)
{
    const std::string out_of_memory = "yarn: out of memory (12) -- aborting\n";
    EXPECT_EXIT(
        {
            yarn_mem(no_memory, free);
            new_lock(0);
        },
        testing::ExitedWithCode(12), stderr_is(out_of_memory));
    // The launch record is granted, the thread record is not.
    EXPECT_EXIT(
        {
            leases_left = 1;
            yarn_mem(lease_then_refuse, free);
            launch(nothing, nullptr);
        },
        testing::ExitedWithCode(12), stderr_is(out_of_memory));
}

// An error number from the thread system itself: destroying a mutex that is held gives EBUSY.
TEST(fail_test, thread_system_error)
{
    EXPECT_EXIT(
        {
            yarn_lock* lock = new_lock(0);
            possess(lock);
            free_lock(lock);
        },
        testing::ExitedWithCode(22), stderr_is("yarn: internal pthread error (16) -- aborting\n"));
}

// Lowers the address-space limit just above what the process uses, so no thread stack fits.
void leave_no_room_for_a_stack()
{
    long pages = 0;
    FILE* statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1)
        _exit(99);
    fclose(statm);
    rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (256 << 10);
    rlimit as{limit, limit};
    if (setrlimit(RLIMIT_AS, &as) != 0)
        _exit(99);
}

// The system refuses the thread with EAGAIN.
TEST(fail_test, thread_creation_refused)
{
#ifdef YARN_TEST_ASAN
    GTEST_SKIP() << "the sanitizer's own mappings do not survive a tight address-space limit";
#endif
    // A fresh process: a thread stack cached from an earlier test would need no new mapping.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            leave_no_room_for_a_stack();
            launch(nothing, nullptr);
        },
        testing::ExitedWithCode(11), stderr_is("yarn: internal pthread error (11) -- aborting\n"));
}

}  // namespace
