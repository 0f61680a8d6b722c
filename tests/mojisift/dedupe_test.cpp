// Tests of the Job record's preparation and of the per-input duplicate table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dedupe.h"
#include "job.h"
#include <xxhash.h>

static uint64_t hash_of(const std::string& s) {
    return result_hash(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
}

TEST(job_test, prepared_record_is_empty_with_fixed_capacities) {
    Job job;
    std::memset(&job, 0xAB, sizeof job);  // preparing must not rely on a zeroed record
    ASSERT_EQ(job_prepare(&job), 0);
    EXPECT_EQ(job.next, nullptr);
    EXPECT_EQ(job.buf, nullptr);
    EXPECT_EQ(job.lines, nullptr);
    EXPECT_EQ(job.count, 0);
    EXPECT_EQ(job.type, 0);
    EXPECT_EQ(job.outlen, 0);
    EXPECT_EQ(job.outsize, 0x200000);
    EXPECT_EQ(job.seensize, 8192);
    EXPECT_EQ(job.seencount, 0);
    EXPECT_EQ(job.scratchsize, 0x340000);
    EXPECT_EQ(job.suggcount, 0);
    for (int i = 0; i < job.seensize; i++) ASSERT_EQ(job.seen[i], 0u) << i;
    const uint8_t* s = reinterpret_cast<const uint8_t*>(job.sugg);
    for (size_t i = 0; i < 10 * sizeof(Suggestion); i++) ASSERT_EQ(s[i], 0) << i;
    job.scratch[job.scratchsize - 1] = 1;  // the whole capacity is usable (ASan checks)
    job.out[job.outsize - 1] = 1;
    job_release(&job);
    EXPECT_EQ(job.out, nullptr);
}

TEST(dedupe_test, hash_is_the_xxh3_of_the_bytes_alone) {
    // The shared library's own XXH3 (not the inlined copy) and its published empty-input value.
    EXPECT_EQ(hash_of(""), 0x2D06800538D394C2ULL);
    const std::string texts[] = {"a", "caf\xc3\xa9", std::string("a\0", 2),
                                 std::string(17, 'x'), std::string(200, 'y'), std::string(5000, 'z')};
    for (const auto& t : texts) EXPECT_EQ(hash_of(t), XXH3_64bits(t.data(), t.size())) << t.size();
    EXPECT_NE(hash_of("a"), hash_of(std::string("a\0", 2)));
}

class dedupe_table : public ::testing::Test {
protected:
    Job job;
    void SetUp() override { ASSERT_EQ(job_prepare(&job), 0); }
    void TearDown() override { job_release(&job); }
};

static uint64_t nth_hash(int32_t i) { return uint64_t(i) * 0x9E3779B97F4A7C15ULL + 7; }

TEST_F(dedupe_table, second_sight_is_a_duplicate_and_clearing_forgets) {
    const std::string texts[] = {"caf\xc3\xa9", "cafe", "caf", std::string("caf\0", 4), "cafd"};
    for (const auto& t : texts) EXPECT_EQ(result_seen(&job, hash_of(t)), SEEN_NEW) << t;
    for (const auto& t : texts) EXPECT_EQ(result_seen(&job, hash_of(t)), SEEN_BEFORE) << t;
    EXPECT_EQ(job.seencount, 5);
    result_seen_clear(&job);
    EXPECT_EQ(job.seencount, 0);
    for (const auto& t : texts) EXPECT_EQ(result_seen(&job, hash_of(t)), SEEN_NEW) << t;
    // Hashes 0 and 1 are recorded like any other (a slot of 0 is empty).
    EXPECT_EQ(result_seen(&job, 0), SEEN_NEW);
    EXPECT_EQ(result_seen(&job, 0), SEEN_BEFORE);
}

TEST_F(dedupe_table, grows_with_the_distinct_results_and_shrinks_after_the_input) {
    // Far beyond the starting size: every hash stays recorded, so none is ever new twice.
    const int32_t many = 20 * JOB_SEENSIZE;
    for (int32_t i = 0; i < many; i++) ASSERT_EQ(result_seen(&job, nth_hash(i)), SEEN_NEW) << i;
    EXPECT_EQ(job.seencount, many);
    EXPECT_GE(job.seensize, many);
    for (int32_t i = 0; i < many; i++) ASSERT_EQ(result_seen(&job, nth_hash(i)), SEEN_BEFORE) << i;
    result_seen_clear(&job);
    EXPECT_EQ(job.seensize, JOB_SEENSIZE);
    for (int32_t i = 0; i < job.seensize; i++) ASSERT_EQ(job.seen[i], 0u) << i;
    EXPECT_EQ(result_seen(&job, nth_hash(3)), SEEN_NEW);
}

TEST_F(dedupe_table, clearing_empties_every_slot_whether_few_or_many_were_filled) {
    // Below, at and above the number of slots remembered for a cheap clear.
    for (int32_t filled : {int32_t(1), int32_t(JOB_SEENLOG), int32_t(JOB_SEENLOG + 1), int32_t(3000)}) {
        for (int32_t i = 0; i < filled; i++) ASSERT_EQ(result_seen(&job, nth_hash(i)), SEEN_NEW) << i;
        result_seen_clear(&job);
        for (int32_t i = 0; i < job.seensize; i++) ASSERT_EQ(job.seen[i], 0u) << filled << " " << i;
        EXPECT_EQ(result_seen(&job, nth_hash(0)), SEEN_NEW) << filled;  // forgotten, so new again
        result_seen_clear(&job);
    }
}

TEST_F(dedupe_table, transcode_sees_an_earlier_stage_result_as_such_once) {
    EXPECT_EQ(result_seen(&job, 100), SEEN_NEW);      // decode or encode stage
    EXPECT_EQ(result_seen(&job, 200, 1), SEEN_NEW);   // transcode stage
    EXPECT_EQ(result_seen(&job, 100, 1), SEEN_OTHER_STAGE);
    EXPECT_EQ(result_seen(&job, 100, 1), SEEN_BEFORE);
    EXPECT_EQ(result_seen(&job, 200, 1), SEEN_BEFORE);
    EXPECT_EQ(result_seen(&job, 100), SEEN_BEFORE);
    EXPECT_EQ(result_seen(&job, 200), SEEN_BEFORE);
    // The mark is kept when the table grows.
    EXPECT_EQ(result_seen(&job, 300), SEEN_NEW);
    for (int32_t i = 0; i < 2 * JOB_SEENSIZE; i++) result_seen(&job, nth_hash(i));
    EXPECT_EQ(result_seen(&job, 300, 1), SEEN_OTHER_STAGE);
    EXPECT_EQ(result_seen(&job, 300, 1), SEEN_BEFORE);
}
