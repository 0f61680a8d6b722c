// Tests of the Job record's preparation and of the per-input duplicate table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dedupe.h"
#include "job.h"

static uint64_t hash_of(const std::string& s) {
    return fnv1a64(reinterpret_cast<const uint8_t*>(s.data()), int32_t(s.size()));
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

TEST(dedupe_test, fnv1a64_matches_published_vectors) {
    // Vectors from the FNV reference test suite.
    struct { std::string text; uint64_t hash; } cases[] = {
        {"", 0xcbf29ce484222325ULL},
        {"a", 0xaf63dc4c8601ec8cULL},
        {"foobar", 0x85944171f73967e8ULL},
        {std::string("\0", 1), 0xaf63bd4c8601b7dfULL},
    };
    for (const auto& c : cases) EXPECT_EQ(hash_of(c.text), c.hash) << c.text;
}

class dedupe_table : public ::testing::Test {
protected:
    Job job;
    void SetUp() override { ASSERT_EQ(job_prepare(&job), 0); }
    void TearDown() override { job_release(&job); }
};

TEST_F(dedupe_table, second_sight_is_a_duplicate_and_clearing_forgets) {
    const std::string texts[] = {"caf\xc3\xa9", "cafe", "caf", std::string("caf\0", 4), "cafd"};
    for (const auto& t : texts) EXPECT_EQ(result_seen(&job, hash_of(t)), 0) << t;
    for (const auto& t : texts) EXPECT_NE(result_seen(&job, hash_of(t)), 0) << t;
    EXPECT_EQ(job.seencount, 5);
    result_seen_clear(&job);
    EXPECT_EQ(job.seencount, 0);
    for (const auto& t : texts) EXPECT_EQ(result_seen(&job, hash_of(t)), 0) << t;
}

TEST_F(dedupe_table, probing_wraps_and_a_full_table_records_nothing_more) {
    job.seensize = 4;  // a small table shows the probe path; the slots exist beyond it anyway
    // 3, 7 and 11 all start at slot 3: the later ones wrap to slots 0 and 1.
    EXPECT_EQ(result_seen(&job, 3), 0);
    EXPECT_EQ(result_seen(&job, 7), 0);
    EXPECT_EQ(result_seen(&job, 11), 0);
    EXPECT_EQ(job.seen[3], 3u);
    EXPECT_EQ(job.seen[0], 7u);
    EXPECT_EQ(job.seen[1], 11u);
    EXPECT_NE(result_seen(&job, 11), 0);
    EXPECT_EQ(result_seen(&job, 6), 0);  // fills slot 2: the table is now full
    EXPECT_EQ(job.seencount, 4);
    // A new hash is not recorded, so it is never a duplicate; the recorded ones still are.
    EXPECT_EQ(result_seen(&job, 20), 0);
    EXPECT_EQ(result_seen(&job, 20), 0);
    EXPECT_EQ(job.seencount, 4);
    for (uint64_t h : {3, 7, 11, 6}) EXPECT_NE(result_seen(&job, h), 0) << h;
}

TEST_F(dedupe_table, hash_zero_is_stored_but_reads_as_empty) {
    EXPECT_EQ(result_seen(&job, 0), 0);
    EXPECT_EQ(result_seen(&job, 0), 0);
    EXPECT_EQ(job.seencount, 2);
    job.seensize = 0;
    EXPECT_EQ(result_seen(&job, 5), 0);
    EXPECT_EQ(result_seen(&job, 5), 0);
}

TEST_F(dedupe_table, full_table_answers_the_same_after_many_lookups_and_clears) {
    // Fill every slot with distinct hashes, in an order unrelated to their slots.
    const int32_t size = job.seensize;
    for (int32_t i = 0; i < size; i++)
        ASSERT_EQ(result_seen(&job, uint64_t(i) * 0x9E3779B97F4A7C15ULL + 1), 0) << i;
    EXPECT_EQ(job.seencount, size);
    for (int round = 0; round < 2; round++) {
        for (int32_t i = 0; i < size; i += 97)
            EXPECT_NE(result_seen(&job, uint64_t(i) * 0x9E3779B97F4A7C15ULL + 1), 0) << i;
        EXPECT_EQ(result_seen(&job, 42), 0);  // new: neither recorded nor a duplicate
        EXPECT_EQ(result_seen(&job, 42), 0);
    }
    EXPECT_EQ(job.seencount, size);
    result_seen_clear(&job);
    EXPECT_EQ(result_seen(&job, 42), 0);  // an empty table records again
    EXPECT_NE(result_seen(&job, 42), 0);
    EXPECT_EQ(result_seen(&job, 1), 0);
}

TEST_F(dedupe_table, clearing_empties_every_slot_whether_few_or_many_were_filled) {
    // Below, at and above the number of slots remembered for a cheap clear.
    for (int32_t filled : {int32_t(1), int32_t(JOB_SEENLOG), int32_t(JOB_SEENLOG + 1), int32_t(3000)}) {
        for (int32_t i = 0; i < filled; i++)
            ASSERT_EQ(result_seen(&job, uint64_t(i) * 0x9E3779B97F4A7C15ULL + 7), 0) << i;
        result_seen_clear(&job);
        for (int32_t i = 0; i < job.seensize; i++) ASSERT_EQ(job.seen[i], 0u) << filled << " " << i;
        EXPECT_EQ(result_seen(&job, 7), 0) << filled;  // forgotten, so recorded anew
        result_seen_clear(&job);
    }
}
