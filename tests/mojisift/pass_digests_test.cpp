// The set of strategy-pass digests of one input: what it remembers, and that a clear forgets
// everything, however many digests were recorded (fewer than it logs, as many, or more).
#include <gtest/gtest.h>

#include <cstdint>

#include "strategy_pass.h"

namespace {
uint64_t nth_digest(uint32_t i) { return (uint64_t(i) + 1) * 0x9E3779B97F4A7C15ull; }
}  // namespace

TEST(pass_digests_test, a_clear_forgets_every_digest_recorded) {
    PassDigests set;
    // Around the 128 slots logged for a cheap clear, and past the first growth (256).
    for (uint32_t count : {1u, 127u, 128u, 129u, 200u, 257u, 1000u}) {
        for (uint32_t i = 0; i < count; i++) ASSERT_FALSE(set.seen(nth_digest(i))) << count << " " << i;
        for (uint32_t i = 0; i < count; i++) ASSERT_TRUE(set.seen(nth_digest(i))) << count << " " << i;
        set.clear();
        // The next digest after a clear is new, whichever it is.
        for (uint32_t i = 0; i < count; i++) ASSERT_FALSE(set.seen(nth_digest(i))) << count << " " << i;
        EXPECT_FALSE(set.seen(nth_digest(count + 5)));
        set.clear();
    }
}
