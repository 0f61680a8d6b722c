// Tests of the line rules and of the whole stream path on the pipeline, on small geometries so
// that chunk ends, full batches, growing output buffers and over-long lines come often.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "args_input.h"
#include "line_split.h"
#include "output.h"
#include "stream_input.h"

namespace {

std::string show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += char(c);
    }
    return out;
}

struct Model {
    std::vector<std::string> lines;
    int64_t skipped = 0;
};

// The inputs a whole stream gives, however it is read: every LF-terminated line (an empty one
// too) and a last line without a LF unless it is empty; one CR before the LF, or at the very end,
// is dropped; a line with line_max bytes or more before its line end (a CR counted) is skipped;
// $HEX[...] is decoded when asked.
Model model_lines(const std::string& in, int line_max, bool do_hex) {
    Model m;
    size_t start = 0;
    while (start < in.size()) {
        size_t nl = in.find('\n', start);
        bool terminated = nl != std::string::npos;
        std::string raw = in.substr(start, terminated ? nl - start : std::string::npos);
        start = terminated ? nl + 1 : in.size();
        if (int(raw.size()) >= line_max) {
            m.skipped++;
            continue;
        }
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!terminated && raw.empty()) continue;
        if (do_hex) {
            std::vector<uint8_t> bytes(raw.begin(), raw.end());
            int32_t n = hex_input_decode(bytes.data(), int32_t(bytes.size()));
            raw.assign(bytes.begin(), bytes.begin() + n);
        }
        m.lines.push_back(raw);
    }
    return m;
}

// Splits a whole text in one go with next_line.
Model split_all(std::string text, int32_t line_max, int32_t do_hex) {
    LineSplitter sp = {line_max, do_hex, 0, 0};
    Model m;
    uint32_t pos = 0;
    LineEntry line;
    auto* data = reinterpret_cast<uint8_t*>(text.data());
    while (next_line(&sp, data, &pos, uint32_t(text.size()), 1, &line))
        m.lines.emplace_back(reinterpret_cast<char*>(data + line.offset), size_t(line.length));
    m.skipped = sp.skipped;
    return m;
}

}  // namespace

TEST(line_split_test, every_lf_terminated_line_is_an_input) {
    const std::string k15(15, 'a'), k16(16, 'b');
    struct Case {
        std::string text;
        std::vector<std::string> lines;
        int64_t skipped;
    };
    const std::vector<Case> cases = {
        {"a\nb", {"a", "b"}, 0},
        {"a\nb\n", {"a", "b"}, 0},
        {"a\n\n", {"a", ""}, 0},
        {"a\n\nb\n", {"a", "", "b"}, 0},
        {"\n", {""}, 0},
        {"\n\n", {"", ""}, 0},
        {"", {}, 0},
        {"a\r\nb\r\n", {"a", "b"}, 0},
        {"a\rb\n", {"a\rb"}, 0},
        {"ab\r", {"ab"}, 0},
        {"\r", {}, 0},
        {"a\n\r", {"a"}, 0},
        {"x\r\n\r\n", {"x", ""}, 0},
        {k15 + "\nx\n", {k15, "x"}, 0},
        {k16 + "\nx\n", {"x"}, 1},
        {k15 + "\r\nx\n", {"x"}, 1},          // the CR counts
        {"x\n" + k15 + "\r\n", {"x"}, 1},     // on the last line too
        {"x\n" + k16, {"x"}, 1},
        {"x\n" + k15, {"x", k15}, 0},
        {k16 + "\n" + k16 + "\n\n", {""}, 2},
    };
    for (const auto& c : cases) {
        Model m = split_all(c.text, 16, 1);
        EXPECT_EQ(m.lines, c.lines) << show(c.text);
        EXPECT_EQ(m.skipped, c.skipped) << show(c.text);
        EXPECT_EQ(m.lines, model_lines(c.text, 16, true).lines) << show(c.text);
    }
}

TEST(line_split_test, unfinished_tails_wait_for_the_next_read) {
    std::string text = "ab\ncd";
    LineSplitter sp = {16, 1, 0, 0};
    uint32_t pos = 0;
    LineEntry line;
    auto* data = reinterpret_cast<uint8_t*>(text.data());
    ASSERT_EQ(next_line(&sp, data, &pos, 5, 0, &line), 1);
    EXPECT_EQ(line.offset, 0u);
    EXPECT_EQ(line.length, 2);
    EXPECT_EQ(next_line(&sp, data, &pos, 5, 0, &line), 0);
    EXPECT_EQ(pos, 3u);  // "cd" is carried
    // An over-long tail is dropped and counted at once, its rest dropped when it comes.
    std::string longer = std::string(20, 'z');
    data = reinterpret_cast<uint8_t*>(longer.data());
    pos = 0;
    EXPECT_EQ(next_line(&sp, data, &pos, 20, 0, &line), 0);
    EXPECT_EQ(pos, 20u);
    EXPECT_EQ(sp.skipped, 1);
    EXPECT_EQ(sp.skipping, 1);
    std::string rest = "zz\nok\n";
    data = reinterpret_cast<uint8_t*>(rest.data());
    pos = 0;
    ASSERT_EQ(next_line(&sp, data, &pos, 6, 0, &line), 1);
    EXPECT_EQ(std::string(rest, line.offset, size_t(line.length)), "ok");
    EXPECT_EQ(sp.skipped, 1);
}

TEST(line_split_test, hex_lines_are_decoded_unless_raw) {
    const std::string text = "$HEX[414243]\n$HEX[4142]\r\n$HEX[\n$hex[41]\n$HEX[c3A9]";
    EXPECT_EQ(split_all(text, 64, 1).lines,
              (std::vector<std::string>{"ABC", "AB", "$HEX[", "$hex[41]", "\xc3\xa9"}));
    EXPECT_EQ(split_all(text, 64, 0).lines,
              (std::vector<std::string>{"$HEX[414243]", "$HEX[4142]", "$HEX[", "$hex[41]",
                                        "$HEX[c3A9]"}));
}

TEST(line_split_test, each_line_end_is_recorded) {
    // LF, CR LF, a CR inside a line, and a last line with CR LF, with LF, or with no end at all.
    const struct {
        std::string text;
        std::vector<int32_t> ends;
    } cases[] = {
        {"a\nb\r\nc\rd\ne\r\n", {LINE_END_LF, LINE_END_CRLF, LINE_END_LF, LINE_END_CRLF}},
        {"a\r\nb", {LINE_END_CRLF, LINE_END_NONE}},
        {"a\nb\n", {LINE_END_LF, LINE_END_LF}},
        {"\r\n\nz\r", {LINE_END_CRLF, LINE_END_LF, LINE_END_NONE}},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        LineSplitter sp = {1000, 0, 0, 0};
        uint32_t pos = 0;
        LineEntry line;
        auto* data = reinterpret_cast<uint8_t*>(text.data());
        std::vector<int32_t> ends;
        while (next_line(&sp, data, &pos, uint32_t(text.size()), 1, &line)) ends.push_back(line.end);
        EXPECT_EQ(ends, c.ends) << show(c.text);
    }
}

namespace {

// A stand-in search: one record per input, "<n>:<hex>" then a newline, appended in small pieces
// (so records straddle every buffer boundary), and for inputs that begin with "big" a long
// record that outgrows any output buffer of the small geometries.
int32_t BigRecord = 0;
void record_input(Job* job, const uint8_t* input, int32_t len) {
    static const char digits[] = "0123456789abcdef";
    std::string rec = std::to_string(len) + ":";
    for (int32_t i = 0; i < len; i++) {
        rec += digits[input[i] >> 4];
        rec += digits[input[i] & 15];
    }
    if (len >= 3 && std::memcmp(input, "big", 3) == 0) rec += std::string(size_t(BigRecord), '+');
    rec += "\n";
    for (size_t at = 0; at < rec.size(); at += 7)
        output_append(job, rec.data() + at, int32_t(std::min<size_t>(7, rec.size() - at)));
}

std::string expected_records(const std::vector<std::string>& inputs) {
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (const auto& in : inputs) {
        out += std::to_string(in.size()) + ":";
        for (unsigned char c : in) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        if (in.rfind("big", 0) == 0) out += std::string(size_t(BigRecord), '+');
        out += "\n";
    }
    return out;
}

// Standard output goes to a temporary file while `body` runs; returns what was written.
template <typename F>
std::string capture_stdout(F body) {
    std::fflush(stdout);
    FILE* sink = std::tmpfile();
    int saved = dup(1);
    dup2(fileno(sink), 1);
    body();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string text;
    std::rewind(sink);
    char buf[65536];
    size_t r;
    while ((r = std::fread(buf, 1, sizeof buf, sink)) > 0) text.append(buf, r);
    std::fclose(sink);
    return text;
}

PipelineGeometry small_geometry(std::mt19937& rng, int32_t line_max) {
    PipelineGeometry g;
    g.chunks = 2 + int32_t(rng() % 3);
    g.chunk_size = uint32_t(2 * line_max + 2 + rng() % 60);
    g.batch_lines = 1 + int32_t(rng() % 5);
    g.batch_bytes = 1 + int32_t(rng() % 40);
    g.slots_per_thread = 1 + int32_t(rng() % 3);
    g.out_segment = 2 + int32_t(rng() % 20);
    g.out_max = g.out_segment + int32_t(rng() % 64);
    return g;
}

// Feeds `input` to stream_run through a pipe, written in random pieces by another thread.
std::string run_stream_text(const std::string& input, const IoSettings& io,
                            const PipelineGeometry& g, int32_t line_max, StreamStats* stats,
                            unsigned seed) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    std::thread feeder([&] {
        std::mt19937 rng(seed);
        size_t at = 0;
        while (at < input.size()) {
            size_t n = std::min<size_t>(input.size() - at, 1 + rng() % 50);
            ssize_t w = write(fds[1], input.data() + at, n);
            if (w <= 0) break;
            at += size_t(w);
        }
        close(fds[1]);
    });
    std::string out = capture_stdout([&] { stream_run(fds[0], &io, &g, line_max, nullptr, stats); });
    feeder.join();
    close(fds[0]);
    return out;
}

}  // namespace

// Random streams of short, empty, CR LF, $HEX and over-long lines, fed in random pieces, through
// random small geometries and 1 to 4 workers: every input comes out once, whole, in input order.
TEST(stream_input_test, random_streams_come_out_whole_and_in_order) {
    unsigned seed = 20240617;
    if (const char* s = std::getenv("MOJISIFT_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_SEED to replay)\n", seed);
    std::mt19937 rng(seed);
    const std::vector<std::string> pieces = {"a", "b", "\r", "\n", "\r\n", "\n\n", "$HEX[", "41",
                                             "c3", "]", "\xe9", "big"};
    for (int iter = 0; iter < 300; iter++) {
        int32_t line_max = 2 + int32_t(rng() % 12);
        PipelineGeometry g = small_geometry(rng, line_max);
        BigRecord = int32_t(rng() % 200);
        IoSettings io = {int32_t(rng() % 2), 1 + int32_t(rng() % 4), nullptr, record_input};
        std::string input;
        size_t target = rng() % 300;
        while (input.size() < target) {
            if (rng() % 25 == 0) input += std::string(rng() % (3 * g.chunk_size), 'L');
            else input += pieces[rng() % pieces.size()];
        }
        Model m = model_lines(input, line_max, io.hex != 0);
        StreamStats stats;
        std::string out = run_stream_text(input, io, g, line_max, &stats, rng());
        EXPECT_EQ(out, expected_records(m.lines))
            << "seed " << seed << " iteration " << iter << " threads " << io.threads
            << " line_max " << line_max << " input " << show(input);
        EXPECT_EQ(stats.skipped, m.skipped) << "iteration " << iter;
        EXPECT_EQ(stats.read_errno, 0);
        if (HasFailure()) break;
    }
}

TEST(stream_input_test, header_first_and_empty_stream) {
    IoSettings io = {1, 3, "HEADER\n", record_input};
    std::mt19937 rng(3);
    PipelineGeometry g = small_geometry(rng, 16);
    StreamStats stats;
    EXPECT_EQ(run_stream_text("", io, g, 16, &stats, 1), "HEADER\n");
    EXPECT_EQ(run_stream_text("x\n\ny", io, g, 16, &stats, 1),
              "HEADER\n" + expected_records({"x", "", "y"}));
}

TEST(stream_input_test, read_failure_is_reported) {
    FILE* dir = std::fopen(::testing::TempDir().c_str(), "rb");
    ASSERT_NE(dir, nullptr);  // a directory opens on Linux; reading it fails
    IoSettings io = {1, 2, nullptr, record_input};
    StreamStats stats;
    std::string out = capture_stdout(
        [&] { stream_run(fileno(dir), &io, &DEFAULT_GEOMETRY, READ_LINE_MAX, nullptr, &stats); });
    EXPECT_EQ(out, "");
    EXPECT_EQ(stats.read_errno, EISDIR);
    std::fclose(dir);
}

// Arguments go through the same pipeline: in order, cut ones counted.
TEST(stream_input_test, arguments_come_out_in_order) {
    std::vector<std::string> args;
    for (int i = 0; i < 2000; i++) args.push_back(i % 13 == 0 ? "" : "arg" + std::to_string(i));
    args.push_back("$HEX[414243]");
    args.push_back(std::string(MAX_INPUT_LEN + 5, 'c'));
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::vector<std::string> want(args.begin(), args.end() - 2);
    want.push_back("ABC");
    want.push_back(std::string(MAX_INPUT_LEN, 'c'));
    BigRecord = 0;
    for (int threads : {1, 4}) {
        IoSettings io = {1, threads, nullptr, record_input};
        PipelineGeometry g = DEFAULT_GEOMETRY;
        g.batch_lines = 7;
        g.out_segment = 16;
        g.out_max = 100;
        int64_t cut = 0;
        std::string out = capture_stdout(
            [&] { cut = args_run(int(argv.size()), argv.data(), &io, &g); });
        EXPECT_TRUE(out == expected_records(want)) << "threads " << threads;
        EXPECT_EQ(cut, 1);
    }
}

namespace {
std::atomic<int> StatesMade{0};  // made by the workers, each as it starts
int StatesFreed = 0;
void* make_state() {
    StatesMade++;
    return new int(0);
}
void free_state(void* s) {
    StatesFreed++;
    delete static_cast<int*>(s);
}
// Counts the inputs each worker saw in its own state, and writes that count.
void count_in_state(Job* job, const uint8_t*, int32_t) {
    int* seen = static_cast<int*>(job->state);
    ++*seen;
    output_append(job, "x\n", 2);
}
}  // namespace

TEST(stream_input_test, each_worker_has_its_own_program_state) {
    StatesMade = StatesFreed = 0;
    IoSettings io = {1, 3, nullptr, count_in_state, make_state, free_state};
    std::string text;
    for (int i = 0; i < 5000; i++) text += "line\n";
    StreamStats stats;
    PipelineGeometry g = DEFAULT_GEOMETRY;
    std::string out = run_stream_text(text, io, g, READ_LINE_MAX, &stats, 5);
    EXPECT_EQ(out.size(), 10000u);
    EXPECT_EQ(StatesMade, 3);
    EXPECT_EQ(StatesFreed, 3);

    // One batch starts one worker: the other Jobs are never prepared.
    StatesMade = StatesFreed = 0;
    out = run_stream_text("one line\n", io, g, READ_LINE_MAX, &stats, 5);
    EXPECT_EQ(out, "x\n");
    EXPECT_EQ(StatesMade, 1);
    EXPECT_EQ(StatesFreed, 1);
}
