// Tests of the record layouts: JSON records, TSV rows, plain and verbose lines.
#include <gtest/gtest.h>

#include <string>

#include "job.h"
#include "options.h"
#include "records.h"
#include "settings_guard.h"

// The record layout depends on global settings as well as on the arguments, so a test sets
// OutFormat, and DoHex or DoVerbose where they matter, before it calls record().
class records_test : public ::testing::Test {
protected:
    Job job;
    SettingsGuard guard;
    void SetUp() override { ASSERT_EQ(job_prepare(&job), 0); }
    void TearDown() override { job_release(&job); }

    // Writes one record of `result` for the input "in" and returns its bytes.
    std::string record(const std::string& result, const char* op, const char* enc,
                       const char* target, const char* strategy, int errors, int first,
                       const std::string& input = "in") {
        // The returned string spans the buffer from its start to outlen, so the reset keeps
        // earlier records out of it.
        job.outlen = 0;
        emit_result(&job, reinterpret_cast<const uint8_t*>(input.data()), int32_t(input.size()),
                    reinterpret_cast<const uint8_t*>(result.data()), int32_t(result.size()), op,
                    enc, target, strategy, errors, first);
        // Copies the bytes by length, so the result stays valid when the next call reuses the
        // buffer.
        return std::string(reinterpret_cast<const char*>(job.out), size_t(job.outlen));
    }
};

TEST_F(records_test, json_records_have_the_keys_in_order) {
    OutFormat = FORMAT_JSON;
    // The expected text has no newline or comma after the closing brace, and the input is not part
    // of the record.
    EXPECT_EQ(record("caf\xc3\xa9", "decode", "ISO-8859-1", nullptr, nullptr, 0, 1),
              "{\"op\":\"decode\",\"enc\":\"ISO-8859-1\",\"output\":\"caf\xc3\xa9\"}");
    EXPECT_EQ(record("\xef\xbf\xbd", "decode", "ASCII", nullptr, "replacement_fffd", 1, 0),
              "{\"op\":\"decode\",\"enc\":\"ASCII\",\"strategy\":\"replacement_fffd\","
              "\"output\":\"\xef\xbf\xbd\"}");
    EXPECT_EQ(record("x", "transcode", "UTF-8", "ASCII", "ignore", 1, 0),
              "{\"op\":\"transcode\",\"enc\":\"UTF-8\",\"target\":\"ASCII\","
              "\"strategy\":\"ignore\",\"output\":\"x\"}");
    // An empty result still gets its "output" key, and no "output_hex".
    EXPECT_EQ(record("", "encode", "UTF-16", nullptr, nullptr, 0, 0),
              "{\"op\":\"encode\",\"enc\":\"UTF-16\",\"output\":\"\"}");
    // Not UTF-8: escaped in the string, exact in "output_hex" right after it.
    EXPECT_EQ(record("caf\xe9", "encode", "ISO-8859-1", nullptr, nullptr, 0, 0),
              "{\"op\":\"encode\",\"enc\":\"ISO-8859-1\",\"output\":\"caf\\u00E9\","
              "\"output_hex\":\"636166e9\"}");
}

TEST_F(records_test, tsv_rows_have_eight_columns_and_raw_fields) {
    OutFormat = FORMAT_TSV;
    // The columns are input, input hex, operation, encoding, target, strategy, output and output
    // hex. Missing target and strategy leave empty columns, hence the three tabs in a row.
    EXPECT_EQ(record("caf\xc3\xa9", "decode", "ISO-8859-1", nullptr, nullptr, 0, 1, "a:b"),
              "a:b\t\"613a62\"\tdecode\tISO-8859-1\t\t\tcaf\xc3\xa9\t\"636166c3a9\"\n");
    // The tab inside the result is written as it is, so splitting this row on tabs gives nine
    // pieces; the last column, 41 09 42, holds the exact bytes.
    EXPECT_EQ(record("A\tB", "transcode", "UTF-8", "UTF-16LE", "strict", 1, 0, ""),
              "\t\"\"\ttranscode\tUTF-8\tUTF-16LE\tstrict\tA\tB\t\"410942\"\n");
}

TEST_F(records_test, lines_records_plain_and_verbose) {
    OutFormat = FORMAT_LINES;
    DoHex = 1;
    struct Case {
        int verbose, first, errors;
        const char *target, *strategy;
        std::string result, want;
    };
    // With DoHex on, a colon or a non-ASCII byte turns the result into $HEX[...], while an empty
    // result stays an empty line. The first flag adds the input header in verbose mode and changes
    // nothing in plain mode.
    const Case cases[] = {
        {0, 1, 0, nullptr, nullptr, "cafe", "cafe\n"},
        {0, 1, 1, "B", "ignore", "caf\xc3\xa9", "$HEX[636166c3a9]\n"},
        {0, 0, 0, nullptr, nullptr, "", "\n"},
        {0, 0, 0, nullptr, nullptr, "a:b", "$HEX[613a62]\n"},
        {1, 1, 0, nullptr, nullptr, "cafe", "[input: in]\n  decode E: cafe\n"},
        {1, 0, 0, nullptr, nullptr, "cafe", "  decode E: cafe\n"},
        // The strategy shows only with errors; the target whenever there is one.
        {1, 0, 0, nullptr, "ignore", "cafe", "  decode E: cafe\n"},
        {1, 0, 1, nullptr, "ignore", "cafe", "  decode E (ignore): cafe\n"},
        {1, 0, 1, "B", "ignore", "cafe", "  decode E -> B (ignore): cafe\n"},
        {1, 0, 0, "B", nullptr, "", "  decode E -> B: \n"},
    };
    for (const auto& c : cases) {
        DoVerbose = c.verbose;
        EXPECT_EQ(record(c.result, "decode", "E", c.target, c.strategy, c.errors, c.first),
                  c.want);
    }
    DoVerbose = 1;
    // The input in the header follows the same $HEX rule as a result.
    EXPECT_EQ(record("x", "decode", "E", nullptr, nullptr, 0, 1, "\xc3\xa9"),
              "[input: $HEX[c3a9]]\n  decode E: x\n");
    // With DoHex off, neither the non-ASCII bytes nor the colon cause wrapping, in the header or
    // in the result.
    DoHex = 0;
    EXPECT_EQ(record("\xc3\xa9:", "decode", "E", nullptr, nullptr, 0, 1, "\xc3\xa9"),
              "[input: \xc3\xa9]\n  decode E: \xc3\xa9:\n");
}
