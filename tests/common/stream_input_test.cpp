// Tests of the line splitter and the chunk reader of the stream path, on small geometries so that
// chunk boundaries, full indexes and over-long lines come often.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "args_input.h"
#include "stream_input.h"

namespace {

struct SplitCase {
    std::string chunk;
    int at_end;
    int skipping;
    int index_max;
    std::vector<std::string> lines;
    std::string carry;
    int skipping_after;
};

const int kLineMax = 16;
const std::string k15(15, 'a');  // the longest line that is processed
const std::string k16(16, 'b');  // the shortest that is skipped

std::string show(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += char(c);
    }
    return out;
}

std::vector<std::string> line_texts(const uint8_t* half, const LineEntry* index, int32_t count) {
    std::vector<std::string> lines;
    for (int32_t i = 0; i < count; i++)
        lines.emplace_back(reinterpret_cast<const char*>(half + index[i].offset),
                           size_t(index[i].length));
    return lines;
}

// The lines a whole stream yields, however it is cut into chunks: LF or CR LF ends a line; a
// line with line_max bytes or more before its LF is skipped; the last line of the input (what
// follows the last LF, or else the line that LF ends) is kept when it has 1 to line_max - 1
// bytes once its line end is taken off; $HEX[...] is decoded when asked.
std::vector<std::string> model_lines(const std::string& in, int line_max, bool do_hex) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i < in.size(); i++) {
        if (in[i] == '\n') {
            pieces.push_back(in.substr(start, i - start));
            start = i + 1;
        }
    }
    bool ends_with_lf = !in.empty() && in.back() == '\n';
    if (!ends_with_lf) pieces.push_back(in.substr(start));
    std::vector<std::string> lines;
    for (size_t i = 0; i < pieces.size(); i++) {
        std::string raw = pieces[i];
        std::string content = raw;
        if (!content.empty() && content.back() == '\r') content.pop_back();
        bool last = i + 1 == pieces.size();
        bool keep = last ? !content.empty() && int(content.size()) < line_max
                         : int(raw.size()) < line_max;
        if (!keep) continue;
        if (do_hex) {
            std::vector<uint8_t> bytes(content.begin(), content.end());
            int32_t n = hex_input_decode(bytes.data(), int32_t(bytes.size()));
            content.assign(bytes.begin(), bytes.begin() + n);
        }
        lines.push_back(content);
    }
    return lines;
}

}  // namespace

TEST(stream_input_test, split_chunk_cases) {
    const std::vector<SplitCase> cases = {
        // Line ends; the last line with or without its newline.
        {"a\nb", 1, 0, 64, {"a", "b"}, "", 0},
        {"a\nb\n", 1, 0, 64, {"a", "b"}, "", 0},
        {"a\nb", 0, 0, 64, {"a"}, "b", 0},
        {"a\nb\n", 0, 0, 64, {"a"}, "b\n", 0},
        {"a\r\nb\r\n", 1, 0, 64, {"a", "b"}, "", 0},
        {"a\rb\n", 1, 0, 64, {"a\rb"}, "", 0},
        {"ab\r", 1, 0, 64, {"ab"}, "", 0},
        {"\r", 1, 0, 64, {}, "", 0},
        {"x\r\n\r\n", 1, 0, 64, {"x"}, "", 0},
        // Empty lines are inputs, except one at the very end of the input.
        {"a\n\n", 1, 0, 64, {"a"}, "", 0},
        {"a\n\nb\n", 1, 0, 64, {"a", "", "b"}, "", 0},
        {"\n", 1, 0, 64, {}, "", 0},
        {"\n\n", 1, 0, 64, {""}, "", 0},
        {"\n\n", 0, 0, 64, {""}, "\n", 0},
        {"", 1, 0, 64, {}, "", 0},
        // Over-long lines: the limit counts a CR in the middle of the input, not at its end.
        {k15 + "\nx\n", 1, 0, 64, {k15, "x"}, "", 0},
        {k16 + "\nx\n", 1, 0, 64, {"x"}, "", 0},
        {k15 + "\r\nx\n", 1, 0, 64, {"x"}, "", 0},
        {"x\n" + k15 + "\r\n", 1, 0, 64, {"x", k15}, "", 0},
        {"x\n" + k16, 1, 0, 64, {"x"}, "", 0},
        {"x\n" + k16 + "\r", 1, 0, 64, {"x"}, "", 0},
        // Tails: carried while they may still become a kept line.
        {"x\n" + k15 + "\n", 0, 0, 64, {"x"}, k15 + "\n", 0},
        {"x\n" + k15 + "\r\n", 0, 0, 64, {"x"}, k15 + "\r\n", 0},
        {"x\n" + k16, 0, 0, 64, {"x"}, k16, 0},
        {"x\n" + k16 + "b", 0, 0, 64, {"x"}, "", 1},
        {"x\n" + k16 + "b\n", 0, 0, 64, {"x"}, "", 0},
        // The rest of an over-long line from the previous chunk is dropped up to its newline.
        {"zz\na\n", 1, 1, 64, {"a"}, "", 0},
        {"zzz", 0, 1, 64, {}, "", 1},
        {"zzz", 1, 1, 64, {}, "", 0},
        {"zz\n", 0, 1, 64, {}, "", 0},
        {"zz\nab", 0, 1, 64, {}, "ab", 0},
        // A full index hands the rest of the chunk to the next one.
        {"a\nb\nc\nd", 0, 0, 2, {"a", "b"}, "c\nd", 0},
        {"a\nb\nc\nd", 1, 0, 2, {"a", "b"}, "c\nd", 0},
        {"a\n\n\n", 1, 0, 2, {"a", ""}, "\n", 0},
        {"a\nb\n", 1, 0, 2, {"a", "b"}, "", 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> chunk(c.chunk.begin(), c.chunk.end());
        chunk.push_back(0);  // the byte behind the chunk
        std::vector<LineEntry> index(size_t(c.index_max));
        ChunkSplit r = split_chunk(chunk.data(), uint32_t(c.chunk.size()), c.at_end, c.skipping,
                                   index.data(), c.index_max, kLineMax, 1);
        std::string where = show(c.chunk) + (c.at_end ? " at end" : "");
        EXPECT_EQ(line_texts(chunk.data(), index.data(), r.count), c.lines) << where;
        EXPECT_EQ(c.chunk.substr(r.carry_start, r.carry_len), c.carry) << where;
        EXPECT_EQ(r.skipping, c.skipping_after) << where;
    }
}

TEST(stream_input_test, split_chunk_decodes_hex_lines_unless_raw) {
    const std::string text = "$HEX[414243]\n$HEX[4142]\r\n$HEX[\n$hex[41]\n$HEX[c3A9]";
    for (int do_hex : {1, 0}) {
        std::vector<uint8_t> chunk(text.begin(), text.end());
        chunk.push_back(0);
        std::vector<LineEntry> index(8);
        ChunkSplit r = split_chunk(chunk.data(), uint32_t(text.size()), 1, 0, index.data(), 8,
                                   kLineMax, do_hex);
        std::vector<std::string> want =
            do_hex ? std::vector<std::string>{"ABC", "AB", "$HEX[", "$hex[41]", "\xc3\xa9"}
                   : std::vector<std::string>{"$HEX[414243]", "$HEX[4142]", "$HEX[", "$hex[41]",
                                              "$HEX[c3A9]"};
        EXPECT_EQ(line_texts(chunk.data(), index.data(), r.count), want) << "do_hex " << do_hex;
    }
}

TEST(stream_input_test, split_chunk_records_each_line_end) {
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
        std::vector<uint8_t> chunk(c.text.begin(), c.text.end());
        chunk.push_back(0);
        std::vector<LineEntry> index(8);
        ChunkSplit r = split_chunk(chunk.data(), uint32_t(c.text.size()), 1, 0, index.data(), 8,
                                   kLineMax, 0);
        std::vector<int32_t> ends;
        for (int32_t i = 0; i < r.count; i++) ends.push_back(index[size_t(i)].end);
        EXPECT_EQ(ends, c.ends) << show(c.text);
    }
}

namespace {

// Runs a reader with the given geometry over `input` (through a real file, so reads behave as
// they do on disk) and returns every line of every batch. After each chunk it checks that the
// lines of the batch before it, which a worker may still be reading, were not touched.
std::vector<std::string> read_all(const std::string& input, uint32_t chunk_max, int32_t index_max,
                                  int32_t line_max, int32_t do_hex, int* empty_batches = nullptr) {
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    std::fwrite(input.data(), 1, input.size(), f);
    std::rewind(f);
    // Exact sizes, so a write past either half is caught by the sanitizer build.
    std::vector<uint8_t> buf(2 * (size_t(chunk_max) + 1));
    std::vector<LineEntry> index(2 * size_t(index_max));
    StreamReader r = stream_reader(f, buf.data(), index.data(), chunk_max, index_max, line_max,
                                   do_hex);
    std::vector<std::string> all, previous;
    int32_t previous_half = -1;
    int chunks = 0;
    for (;;) {
        int32_t h = r.cache_index;
        EXPECT_NE(h, previous_half);
        int32_t count = read_chunk(&r);
        if (previous_half >= 0) {
            EXPECT_EQ(line_texts(reader_half(&r, previous_half), reader_index(&r, previous_half),
                                 int32_t(previous.size())),
                      previous);
        }
        if (count < 0) break;
        if (count == 0 && empty_batches) ++*empty_batches;
        previous = line_texts(reader_half(&r, h), reader_index(&r, h), count);
        previous_half = count > 0 ? h : -1;
        all.insert(all.end(), previous.begin(), previous.end());
        // Every chunk makes progress: a bound on the number of chunks catches a reader that
        // spins on the same bytes.
        if (++chunks > int(input.size()) + 2) {
            ADD_FAILURE() << "reader does not advance";
            break;
        }
    }
    EXPECT_EQ(r.read_errno, 0);
    std::fclose(f);
    return all;
}

}  // namespace

// Cases that once lost or split a line at a chunk boundary, on a geometry of 16-byte lines.
TEST(stream_input_test, reader_keeps_lines_whole_across_chunk_boundaries) {
    struct Case {
        const char* what;
        std::string input;
        uint32_t chunk_max;
    };
    const std::vector<Case> cases = {
        {"line ends exactly at the chunk end", "a\n" + k15 + "\nb\n", 18},
        {"CR LF line ends exactly at the chunk end", "a\n" + k15.substr(1) + "\r\nb\n", 18},
        {"last line read with exactly the last byte", "a\n" + k15 + "\n", 18},
        {"last line of 15 bytes and CR LF at the chunk end", "a\n" + k15 + "\r\n", 19},
        {"line cut by the boundary", "abcdef\nghijkl\nmnopqr\n", 18},
        {"CR and LF on two sides of the boundary", "abcdefgh\nijklmnop\r\nx\n", 18},
        {"over-long line longer than a chunk, then lines",
         std::string(100, 'z') + "\nab\ncd\n", 20},
        {"over-long line whose rest fits a line", std::string(25, 'z') + "\nab\n", 20},
        {"chunks of over-long lines only, then a line",
         std::string(17, 'y') + "\n" + std::string(17, 'z') + "\n" + std::string(17, 'w') +
             "\nok",
         18},
        {"over-long line whose newline starts a chunk", std::string(18, 'z') + "\nok\n", 18},
        {"over-long line whose newline ends a chunk", std::string(35, 'z') + "\nok\n", 18},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_all(c.input, c.chunk_max, 64, kLineMax, 1),
                  model_lines(c.input, kLineMax, true))
            << c.what;
    }
}

TEST(stream_input_test, reader_splits_a_full_index_into_several_batches) {
    std::string input;
    std::vector<std::string> want;
    for (int i = 0; i < 50; i++) {
        input += std::to_string(i) + "\n";
        want.push_back(std::to_string(i));
        if (i % 7 == 3) {  // never after the last line, where an empty line is no input
            input += "\n";
            want.push_back("");
        }
    }
    for (int32_t index_max : {1, 2, 3, 64}) {
        int empty = 0;
        EXPECT_EQ(read_all(input, 40, index_max, kLineMax, 1, &empty), want)
            << "index_max " << index_max;
        EXPECT_EQ(empty, 0);
    }
}

TEST(stream_input_test, reader_matches_the_line_model_on_random_streams) {
    unsigned seed = 20240617;
    if (const char* s = std::getenv("MOJISIFT_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_SEED to replay)\n", seed);
    std::mt19937 rng(seed);
    const std::vector<std::string> pieces = {"a", "b", "\r", "\n", "\r\n", "\n\n", "$HEX[", "41",
                                             "c3", "]", "\xe9"};
    for (int iter = 0; iter < 2000; iter++) {
        int32_t line_max = 2 + int32_t(rng() % 12);
        uint32_t chunk_max = uint32_t(line_max) + 2 + rng() % 40;
        int32_t index_max = 1 + int32_t(rng() % 6);
        int32_t do_hex = int32_t(rng() % 2);
        std::string input;
        size_t target = rng() % 200;
        while (input.size() < target) {
            if (rng() % 25 == 0) input += std::string(rng() % (3 * chunk_max), 'L');
            else input += pieces[rng() % pieces.size()];
        }
        EXPECT_EQ(read_all(input, chunk_max, index_max, line_max, do_hex),
                  model_lines(input, line_max, do_hex != 0))
            << "seed " << seed << " iteration " << iter << " chunk_max " << chunk_max
            << " index_max " << index_max << " line_max " << line_max << " input "
            << show(input);
        if (HasFailure()) break;
    }
}

TEST(stream_input_test, read_failure_ends_the_reader_and_keeps_its_error) {
    FILE* dir = std::fopen(::testing::TempDir().c_str(), "rb");
    ASSERT_NE(dir, nullptr);  // a directory opens on Linux; reading it fails
    std::vector<uint8_t> buf(2 * 65);
    std::vector<LineEntry> index(8);
    StreamReader r = stream_reader(dir, buf.data(), index.data(), 64, 4, 16, 1);
    EXPECT_EQ(read_chunk(&r), -1);
    EXPECT_EQ(r.read_errno, EISDIR);
    std::fclose(dir);
}
