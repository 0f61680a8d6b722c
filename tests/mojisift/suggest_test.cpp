// Tests of the suggestion ranking: the score, the ten slots and the three output forms.
#include <gtest/gtest.h>

#include <string>

#include "charconv.h"
#include "job.h"
#include "options.h"
#include "records.h"
#include "settings_guard.h"
#include "suggest.h"

static const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

static std::string utf8(uint32_t cp) {
    uint8_t buf[4];
    int32_t n = charconv_utf8_encode(cp, buf);
    return std::string(reinterpret_cast<const char*>(buf), size_t(n));
}

static std::string copies(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

static int32_t score(const std::string& result, int32_t input_len, int32_t errors = 0) {
    return suggest_score(bytes_of(result), int32_t(result.size()), input_len, errors);
}

TEST(suggest_test, sample_scores) {
    const std::string c_a_f = "caf";
    struct Case {
        std::string result;
        int32_t input_len, errors, want;
    };
    const Case cases[] = {
        // café: three ASCII letters and one Latin letter.
        {c_a_f + utf8(0xE9), 7, 0, 1000},
        // cafÃ©: © is neither letter nor ASCII: 1000 - 700*1/2 - 400*1/5.
        {c_a_f + utf8(0xC3) + utf8(0xA9), 7, 0, 570},
        // An error flag divides by four (integer shift).
        {c_a_f + utf8(0xE9), 7, 1, 250},
        {c_a_f + utf8(0xC3) + utf8(0xA9), 7, 1, 142},
        // One replacement character in four costs 3*250, then 400*1/4 for the non-alnum.
        {c_a_f + utf8(0xFFFD), 7, 0, 150},
        // Greek and Cyrillic together: 250 for the second script; ASCII letters are no script.
        {"ab" + utf8(0x3B1) + utf8(0x431), 7, 0, 750},
        {"ab" + utf8(0x3B1) + utf8(0x3B2), 7, 0, 1000},
        {utf8(0x3B1) + utf8(0x431) + utf8(0x5D0), 7, 0, 500},
        // Space and punctuation count as neither alnum nor letters: 1000 - 400*1/3.
        {"a b", 7, 0, 867},
        {"a\tb", 7, 0, 867},
        // Much shorter than the input (4*3 < 13), more characters than input bytes (3 > 2).
        {"abc", 13, 0, 250},
        {"abc", 12, 0, 1000},
        {"abc", 2, 0, 250},
        {"abc", 3, 0, 1000},
        {"abc", 13, 1, 62},
        // An empty input gets no length penalty at all.
        {"abc", 0, 0, 1000},
        // No candidates: empty, not UTF-8, too many bad or other characters.
        {"", 7, 0, 0},
        {"caf\xe9", 7, 0, 0},
        {"caf\xc3", 7, 0, 0},
        {"\x01\x02", 7, 0, 0},
        {utf8(0xA9) + utf8(0xA9), 7, 0, 0},
        // One letter, ten others: 1000 - 636 - 363 = 1, which a penalty turns into nothing.
        {utf8(0xE9) + copies(utf8(0xA9), 10), 22, 0, 1},
        {utf8(0xE9) + copies(utf8(0xA9), 10), 22, 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(score(c.result, c.input_len, c.errors), c.want)
            << "result " << c.result << " input_len " << c.input_len << " errors " << c.errors;
    }
}

// The class of one character after nine ASCII letters decides the score: a letter costs nothing,
// ASCII punctuation 400/10, an other character 700 + 40, a bad one 300 + 40.
TEST(suggest_test, character_classes_at_their_bounds) {
    enum { LETTER = 1000, PUNCT = 960, OTHER = 260, BAD = 660 };
    const struct {
        uint32_t cp;
        int32_t want;
    } cases[] = {
        {0x00, BAD},     {0x08, BAD},     {0x09, PUNCT},   {0x0A, BAD},     {0x1F, BAD},
        {0x20, PUNCT},   {0x7E, PUNCT},   {0x7F, BAD},     {0x80, BAD},     {0x9F, BAD},
        {0xA0, OTHER},   {0xBF, OTHER},   {0xC0, LETTER},  {0xD7, OTHER},   {0xF7, OTHER},
        {0xFF, LETTER},  {0x24F, LETTER}, {0x250, OTHER},  {0x36F, OTHER},  {0x370, LETTER},
        {0x3FF, LETTER}, {0x400, LETTER}, {0x4FF, LETTER}, {0x500, OTHER},  {0x52F, OTHER},
        {0x530, LETTER}, {0x58F, LETTER}, {0x590, LETTER}, {0x5FF, LETTER}, {0x600, LETTER},
        {0x6FF, LETTER}, {0x700, OTHER},  {0x8FF, OTHER},  {0x900, LETTER}, {0xDFF, LETTER},
        {0xE00, LETTER}, {0xE7F, LETTER}, {0xE80, OTHER},  {0x2000, OTHER}, {0x24FF, OTHER},
        {0x2500, BAD},   {0x25FF, BAD},   {0x2600, OTHER}, {0x303F, OTHER}, {0x3040, LETTER},
        {0x30FF, LETTER}, {0x3100, OTHER}, {0x4DFF, OTHER}, {0x4E00, LETTER}, {0x9FFF, LETTER},
        {0xA000, OTHER}, {0xABFF, OTHER}, {0xAC00, LETTER}, {0xD7AF, LETTER}, {0xD7B0, OTHER},
        {0xE000, BAD},   {0xF8FF, BAD},   {0xF900, OTHER}, {0xFFEF, OTHER}, {0xFFF0, BAD},
        {0xFFFD, BAD},   {0xFFFF, BAD},   {0x10000, BAD},  {0x1F600, BAD},  {0x10FFFF, BAD},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(score("abcdefghi" + utf8(c.cp), 0), c.want) << std::hex << "U+" << c.cp;
    }
}

// Counted in 32 bits, 1000 times the bad characters of a result this long wraps around and a
// result of nothing but control characters would score high.
TEST(suggest_test, long_result_of_controls_is_no_candidate) {
    std::string controls(0x300000, '\x01');
    EXPECT_EQ(score(controls, 0x40000), 0);
    std::string letters(0x300000, 'a');
    EXPECT_EQ(score(letters, 0), 1000);
}

class suggest_slots_test : public ::testing::Test {
protected:
    Job job;
    SettingsGuard guard;
    void SetUp() override { ASSERT_EQ(job_prepare(&job), 0); }
    void TearDown() override { job_release(&job); }

    void insert(int32_t s, const std::string& result, const char* op = "decode",
                const char* enc = "E", const char* target = nullptr,
                const char* strategy = nullptr, int32_t errors = 0) {
        suggest_insert(&job, s, bytes_of(result), int32_t(result.size()), op, enc, target,
                       strategy, errors);
    }
    std::string output_of(int i) const {
        return std::string(reinterpret_cast<const char*>(job.sugg[i].output),
                           size_t(job.sugg[i].output_len));
    }
    // The slots as "score:output" separated by spaces.
    std::string ranking() const {
        std::string r;
        for (int i = 0; i < job.suggcount; i++)
            r += (i ? " " : "") + std::to_string(job.sugg[i].score) + ":" + output_of(i);
        return r;
    }
    std::string flush(int32_t format, const std::string& input) {
        OutFormat = format;
        job.outlen = 0;
        suggest_flush(&job, bytes_of(input), int32_t(input.size()));
        return std::string(reinterpret_cast<const char*>(job.out), size_t(job.outlen));
    }
};

TEST_F(suggest_slots_test, ranking_keeps_the_ten_best_in_search_order) {
    insert(300, "a");
    insert(700, "b");
    insert(500, "c");
    insert(700, "d");  // equal scores keep their arrival order
    EXPECT_EQ(ranking(), "700:b 700:d 500:c 300:a");

    job.suggcount = 0;
    for (int i = 0; i <= 10; i++) insert(500, "r" + std::to_string(i));
    EXPECT_EQ(job.suggcount, 10);
    EXPECT_EQ(ranking(),
              "500:r0 500:r1 500:r2 500:r3 500:r4 500:r5 500:r6 500:r7 500:r8 500:r9");
    insert(499, "low");  // below the tenth
    insert(500, "tie");  // equal to the tenth is not enough
    EXPECT_EQ(output_of(9), "r9");
    insert(501, "top");  // pushes the tenth out
    EXPECT_EQ(ranking(),
              "501:top 500:r0 500:r1 500:r2 500:r3 500:r4 500:r5 500:r6 500:r7 500:r8");
    insert(500, "late");  // still not above the tenth
    insert(1000, "best");
    EXPECT_EQ(ranking(),
              "1000:best 501:top 500:r0 500:r1 500:r2 500:r3 500:r4 500:r5 500:r6 500:r7");
}

TEST_F(suggest_slots_test, slot_fields_are_cut_and_absent_ones_empty) {
    const std::string long_name(100, 'N');
    insert(900, "x", "transcode2-long-op", long_name.c_str(), long_name.c_str(),
           long_name.c_str(), 1);
    // A slot that moves down keeps everything; the new one is zero-filled first, so leftovers
    // of the longer labels it replaces do not show through.
    insert(950, "y", "decode", "ASCII");
    const Suggestion& top = job.sugg[0];
    EXPECT_STREQ(top.op, "decode");
    EXPECT_STREQ(top.enc, "ASCII");
    EXPECT_STREQ(top.target, "");
    EXPECT_STREQ(top.strategy, "");
    EXPECT_EQ(top.errors, 0);
    for (size_t i = sizeof "ASCII"; i < sizeof top.enc; i++) ASSERT_EQ(top.enc[i], 0) << i;
    const Suggestion& cut = job.sugg[1];
    EXPECT_EQ(cut.score, 900);
    EXPECT_EQ(std::string(cut.op), "transcode2-long");
    EXPECT_EQ(std::string(cut.enc), long_name.substr(0, 63));
    EXPECT_EQ(std::string(cut.target), long_name.substr(0, 63));
    EXPECT_EQ(std::string(cut.strategy), long_name.substr(0, 31));
    EXPECT_EQ(cut.errors, 1);
}

// Through emit_result as the search calls it: scored on all 600 bytes (its first 512 end inside
// a sequence and would be no candidate), kept as its first 512.
TEST_F(suggest_slots_test, long_result_scored_whole_and_stored_cut) {
    DoSuggest = 1;
    const std::string result = std::string(511, 'a') + copies(utf8(0xE9), 44) + "a";
    ASSERT_EQ(result.size(), 600u);
    const std::string input(600, 'i');
    job.outlen = 0;
    emit_result(&job, bytes_of(input), 600, bytes_of(result), 600, "decode", "E", nullptr,
                nullptr, 0, 1);
    EXPECT_EQ(job.outlen, 0);  // nothing written before the flush
    ASSERT_EQ(job.suggcount, 1);
    EXPECT_EQ(job.sugg[0].score, 1000);
    EXPECT_EQ(job.sugg[0].output_len, 512);
    EXPECT_EQ(output_of(0), result.substr(0, 512));
    EXPECT_EQ(score(result.substr(0, 512), 600), 0);

    // A result that is no candidate leaves the slots alone.
    emit_result(&job, bytes_of(input), 600, bytes_of("caf\xe9"), 4, "encode", "E", nullptr,
                nullptr, 0, 0);
    EXPECT_EQ(job.suggcount, 1);

    // The JSON object of the cut output is escaped, so it carries the exact bytes in hex.
    const std::string json = flush(FORMAT_JSON, "in");
    const std::string tail =
        "a\\u00C3\",\"output_hex\":\"" + copies("61", 511) + "c3\"}]\n";
    ASSERT_GE(json.size(), tail.size());
    EXPECT_EQ(json.substr(json.size() - tail.size()), tail);
    EXPECT_EQ(job.suggcount, 0);
}

TEST_F(suggest_slots_test, flush_formats_byte_for_byte) {
    const std::string cafe = "caf\xc3\xa9";
    auto fill = [&] {
        job.suggcount = 0;
        insert(1000, cafe, "encode", "ISO-8859-1");
        insert(250, "caf?", "encode", "ASCII", nullptr, "replacement_question", 1);
        insert(200, "a:b", "transcode", "UTF-8", "CP437", "ignore", 0);
        insert(142, "caf\xc3\xa9", "transcode", "UTF-8", "CP850", "ignore", 1);
    };
    DoHex = 1;
    fill();
    // Lines: the header without --verbose; the strategy only with errors; the target always.
    EXPECT_EQ(flush(FORMAT_LINES, "caf\xc3\x83\xc2\xa9"),
              "[input: $HEX[636166c383c2a9]]\n"
              "  1000  encode ISO-8859-1: $HEX[636166c3a9]\n"
              "   250  encode ASCII (replacement_question): caf?\n"
              "   200  transcode UTF-8 -> CP437: $HEX[613a62]\n"
              "   142  transcode UTF-8 -> CP850 (ignore): $HEX[636166c3a9]\n");
    EXPECT_EQ(job.suggcount, 0);
    DoHex = 0;
    fill();
    EXPECT_EQ(flush(FORMAT_LINES, "x"),
              "[input: x]\n"
              "  1000  encode ISO-8859-1: caf\xc3\xa9\n"
              "   250  encode ASCII (replacement_question): caf?\n"
              "   200  transcode UTF-8 -> CP437: a:b\n"
              "   142  transcode UTF-8 -> CP850 (ignore): caf\xc3\xa9\n");

    // JSON: one array per input; no strategy, no error flag; each object repeats the input.
    fill();
    EXPECT_EQ(flush(FORMAT_JSON, "a\"\t"),
              "[{\"input\":\"a\\\"\\t\",\"score\":1000,\"op\":\"encode\",\"enc\":\"ISO-8859-1\","
              "\"output\":\"caf\xc3\xa9\"},"
              "{\"input\":\"a\\\"\\t\",\"score\":250,\"op\":\"encode\",\"enc\":\"ASCII\","
              "\"output\":\"caf?\"},"
              "{\"input\":\"a\\\"\\t\",\"score\":200,\"op\":\"transcode\",\"enc\":\"UTF-8\","
              "\"target\":\"CP437\",\"output\":\"a:b\"},"
              "{\"input\":\"a\\\"\\t\",\"score\":142,\"op\":\"transcode\",\"enc\":\"UTF-8\","
              "\"target\":\"CP850\",\"output\":\"caf\xc3\xa9\"}]\n");
    // An input that is not UTF-8 is escaped, so its exact bytes follow in hex.
    job.suggcount = 0;
    insert(1000, cafe, "decode", "ISO-8859-1");
    EXPECT_EQ(flush(FORMAT_JSON, "caf\xe9"),
              "[{\"input\":\"caf\\u00E9\",\"input_hex\":\"636166e9\",\"score\":1000,"
              "\"op\":\"decode\",\"enc\":\"ISO-8859-1\",\"output\":\"caf\xc3\xa9\"}]\n");

    // TSV: nine columns, raw and hex, empty target and strategy columns.
    fill();
    EXPECT_EQ(flush(FORMAT_TSV, "in"),
              "in\t\"696e\"\t1000\tencode\tISO-8859-1\t\t\tcaf\xc3\xa9\t\"636166c3a9\"\n"
              "in\t\"696e\"\t250\tencode\tASCII\t\treplacement_question\tcaf?\t\"6361663f\"\n"
              "in\t\"696e\"\t200\ttranscode\tUTF-8\tCP437\tignore\ta:b\t\"613a62\"\n"
              "in\t\"696e\"\t142\ttranscode\tUTF-8\tCP850\tignore\tcaf\xc3\xa9\t\"636166c3a9\"\n");

    // Nothing kept: an empty array in JSON, which keeps one line per input; nothing otherwise.
    for (int32_t format : {FORMAT_LINES, FORMAT_JSON, FORMAT_TSV}) {
        job.suggcount = 0;
        EXPECT_EQ(flush(format, "in"), format == FORMAT_JSON ? "[]\n" : "") << format;
    }
}
