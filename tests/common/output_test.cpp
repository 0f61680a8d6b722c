// Tests of the output buffer, its flush to standard output, the field encoders and write errors.
#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "charconv.h"
#include "hex_kernels.h"
#include "job.h"
#include "json_reference.h"
#include "output.h"

static const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// The bytes as hex, for failure messages.
static std::string show_bytes(const std::string& s) {
    std::string out;
    for (unsigned char b : s) out += "0123456789abcdef"[b >> 4], out += "0123456789abcdef"[b & 15];
    return out;
}

class output_test : public ::testing::Test {
protected:
    Job job;
    int saved_stdout = -1;
    FILE* sink = nullptr;

    void SetUp() override {
        ASSERT_EQ(job_prepare(&job), 0);
        Output_lock = new_lock(0);
    }
    void TearDown() override {
        if (saved_stdout >= 0) stop_capture();
        free_lock(Output_lock);
        Output_lock = nullptr;
        job_release(&job);
    }
    // Standard output goes to a temporary file until stop_capture returns what was written.
    void start_capture() {
        std::fflush(stdout);
        sink = std::tmpfile();
        saved_stdout = dup(1);
        dup2(fileno(sink), 1);
    }
    std::string stop_capture() {
        std::fflush(stdout);
        dup2(saved_stdout, 1);
        close(saved_stdout);
        saved_stdout = -1;
        std::string text;
        std::rewind(sink);
        char buf[65536];
        size_t r;
        while ((r = std::fread(buf, 1, sizeof buf, sink)) > 0) text.append(buf, r);
        std::fclose(sink);
        return text;
    }
    std::string buffered() const {
        return std::string(reinterpret_cast<const char*>(job.out), size_t(job.outlen));
    }
    void append(const std::string& s) { output_append(&job, s.data(), int32_t(s.size())); }
};

TEST_F(output_test, append_flushes_before_the_buffer_would_fill) {
    job.outsize = 16;  // a small capacity shows the boundaries; the allocation is larger
    start_capture();
    append("0123456789");
    EXPECT_EQ(job.outlen, 10);
    append("abcde");  // 15 < 16: still buffered
    EXPECT_EQ(job.outlen, 15);
    append("f");      // 15 + 1 is not below 16: flush first, then buffer
    EXPECT_EQ(buffered(), "f");
    append("ghijklmnopqrstuv");  // exactly the capacity: written directly after "f"
    EXPECT_EQ(job.outlen, 0);
    append("");
    output_append(&job, "x", -1);
    EXPECT_EQ(job.outlen, 0);
    append("wxyz");
    append("ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // larger than the capacity
    append("tail");
    output_flush(&job);
    EXPECT_EQ(job.outlen, 0);
    EXPECT_EQ(stop_capture(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZtail");
}

TEST_F(output_test, field_encoders_write_the_exact_bytes) {
    struct Case { int which; int hex; std::string in, out; };  // 0 hex, 1 json, 2 data
    const Case cases[] = {
        {0, 1, "", "\"\""},
        {0, 1, std::string("\x00\xff\x10 a", 5), "\"00ff102061\""},
        {1, 1, "", "\"\""},
        {1, 1, "plain / text", "\"plain / text\""},
        {1, 1, "q\"b\\n\nr\rt\t", "\"q\\\"b\\\\n\\nr\\rt\\t\""},
        {1, 1, std::string("\x00\x1f\x7f\x08\x0c\x1b", 6), "\"\\u0000\\u001F\x7f\\u0008\\u000C\\u001B\""},
        {1, 1, "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        // Bytes outside well-formed sequences are escaped by value, one escape per byte.
        {1, 1, "caf\xe9", "\"caf\\u00E9\""},
        {1, 1, "\xc0\x80", "\"\\u00C0\\u0080\""},                 // overlong
        {1, 1, "\xed\xa0\x80", "\"\\u00ED\\u00A0\\u0080\""},      // surrogate
        {1, 1, "\xf4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\""},  // above U+10FFFF
        {1, 1, "\xe2\x82" "A", "\"\\u00E2\\u0082A\""},             // missing continuation
        {1, 1, "x\xf0\x9f\x98", "\"x\\u00F0\\u009F\\u0098\""},     // cut short by the end
        {1, 1, "\xff\xc3\xa9\xfe", "\"\\u00FF\xc3\xa9\\u00FE\""},
        {2, 1, "", ""},
        {2, 1, "letters and spaces", "letters and spaces"},
        {2, 1, "$[brackets] ~!", "$[brackets] ~!"},
        {2, 1, "a:b", "$HEX[613a62]"},
        {2, 1, "tab\there", "$HEX[7461620968657265]"},
        {2, 1, "caf\xc3\xa9", "$HEX[636166c3a9]"},
        {2, 1, "\x7f", "$HEX[7f]"},
        {2, 0, "a:b\n\xc3\xa9", "a:b\n\xc3\xa9"},
    };
    for (const auto& c : cases) {
        job.outlen = 0;
        int32_t n = int32_t(c.in.size());
        if (c.which == 0) emit_hex_str(&job, bytes_of(c.in), n);
        if (c.which == 1) emit_json_str(&job, bytes_of(c.in), n);
        if (c.which == 2) emit_data(&job, bytes_of(c.in), n, c.hex);
        EXPECT_EQ(buffered(), c.out) << "encoder " << c.which << " on " << c.in;
    }
}

TEST_F(output_test, long_fields_come_out_as_if_encoded_whole) {
    // Units whose encodings straddle every staging boundary; each one's encoding is known alone.
    struct Unit { std::string raw, json; };
    const Unit units[] = {
        {"a", "a"}, {"\"", "\\\""}, {"\n", "\\n"}, {std::string("\x01", 1), "\\u0001"},
        {"\xc3\xa9", "\xc3\xa9"}, {"\xe9", "\\u00E9"}, {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
    };
    std::mt19937 rng(7);
    std::string raw, json = "\"", hex = "\"";
    while (raw.size() < 100000) {
        const Unit& u = units[rng() % 8];
        raw += u.raw;
        json += u.json;
    }
    json += "\"";
    static const char digits[] = "0123456789abcdef";
    for (unsigned char b : raw) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    std::string data = "$HEX[" + hex.substr(1) + "]";
    hex += "\"";

    emit_json_str(&job, bytes_of(raw), int32_t(raw.size()));
    EXPECT_TRUE(buffered() == json);
    job.outlen = 0;
    emit_hex_str(&job, bytes_of(raw), int32_t(raw.size()));
    EXPECT_TRUE(buffered() == hex);
    job.outlen = 0;
    emit_data(&job, bytes_of(raw), int32_t(raw.size()), 1);
    EXPECT_TRUE(buffered() == data);
}

// Under every kernel set, data lines and hex strings come out as a plain loop writes them,
// whether the buffer has room for a line (written in one step) or not (written around a flush).
TEST_F(output_test, data_lines_and_hex_strings_match_a_plain_loop_under_every_kernel_set) {
    static const char digits[] = "0123456789abcdef";
    std::mt19937 rng(11);
    std::string fields_hex, fields_raw, hex_strings;
    std::vector<std::string> fields;
    for (int n = 0; n <= 300; n++) {
        std::string f(size_t(n), ' ');
        for (auto& c : f) c = char(0x20 + rng() % 0x5F);
        if (n > 0 && rng() % 3 != 0) f[rng() % size_t(n)] = char(rng());
        std::string hex;
        bool notation = false;
        for (unsigned char b : f) {
            hex += digits[b >> 4];
            hex += digits[b & 15];
            notation = notation || b < 0x20 || b > 0x7E || b == ':';
        }
        fields_hex += (notation ? "$HEX[" + hex + "]" : f) + "\n";
        fields_raw += f + "\n";
        hex_strings += "\"" + hex + "\"";
        fields.push_back(f);
    }
    for (int32_t isa = 0; isa < HEX_ISA_COUNT; isa++) {
        if (!hex_isa_select(HexIsa(isa))) continue;
        for (int32_t size : {int32_t(JOB_OUTSIZE), 100}) {
            job.outsize = size;
            for (int32_t hex : {1, 0}) {
                start_capture();
                for (const auto& f : fields)
                    emit_data_line(&job, bytes_of(f), int32_t(f.size()), hex);
                output_flush(&job);
                EXPECT_TRUE(stop_capture() == (hex ? fields_hex : fields_raw))
                    << "kernels " << isa << ", buffer " << size << ", hex " << hex;
            }
            start_capture();
            for (const auto& f : fields) emit_hex_str(&job, bytes_of(f), int32_t(f.size()));
            output_flush(&job);
            EXPECT_TRUE(stop_capture() == hex_strings) << "kernels " << isa << ", buffer " << size;
        }
    }
    hex_isa_select(hex_isa_best());
}

// JSON strings written in place (room for the longest form) and through the staging buffer (a
// Job buffer too small for it, written around flushes) both match the plain encoder, on random
// strings of plain runs, escapes, well-formed, cut and ill-formed sequences that fall at every
// position of a sixteen-byte block; both report well-formedness as charconv_is_valid_utf8 does.
TEST_F(output_test, json_strings_in_place_and_staged_match_a_plain_encoder) {
    const std::vector<std::string> pieces = {
        "a", "plain run of text", "\"", "\\", "\n", "\r", "\t", std::string("\0", 1), "\x1f", " ",
        "\x7f", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xe9", "\xc3", "\xed\xa0\x80",
        "\xc0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\xff", "\x80", "\xdf\xbf", "\xe0\x80\x80",
        "\xe0\xa0\x80", "\xef\xbf\xbf", "\xee\x80\x80"};
    std::mt19937 rng(23);
    for (int iter = 0; iter < 3000; iter++) {
        std::string s;
        const int n = int(rng() % 40);
        for (int k = 0; k < n; k++) s += pieces[rng() % pieces.size()];
        const auto* bytes = bytes_of(s);
        const int32_t len = int32_t(s.size());
        const std::string want = json_reference(s);
        const int32_t valid = charconv_is_valid_utf8(bytes, len);

        job.outsize = JOB_OUTSIZE;
        job.outlen = 0;
        EXPECT_EQ(emit_json_str(&job, bytes, len), valid) << show_bytes(s);
        EXPECT_EQ(buffered(), want) << show_bytes(s);

        job.outsize = 8;
        job.outlen = 0;
        start_capture();
        const int32_t staged_valid = emit_json_str(&job, bytes, len);
        output_flush(&job);
        EXPECT_EQ(stop_capture(), want) << show_bytes(s);
        EXPECT_EQ(staged_valid, valid) << show_bytes(s);
        if (HasFailure()) break;
    }
}

// Random byte strings, through emit_json_str, must be accepted by Python's strict JSON parser
// on the line decoded as strict UTF-8, and read back as the bytes with every stray byte taken
// as the character of its value. Python's own UTF-8 decoder is the reference for which bytes
// are stray.
TEST_F(output_test, json_strings_parse_strictly_in_python) {
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    unsigned seed = 20240601;
    if (const char* s = std::getenv("MOJISIFT_SEED")) seed = unsigned(std::strtoul(s, nullptr, 10));
    std::printf("seed %u (set MOJISIFT_SEED to replay)\n", seed);
    std::mt19937 rng(seed);

    std::string dir = ::testing::TempDir();
    std::string json_path = dir + "/mojisift_json_lines.txt";
    std::string hex_path = dir + "/mojisift_json_inputs.txt";
    std::ofstream json_file(json_path, std::ios::binary), hex_file(hex_path);
    for (int line = 0; line < 2000; line++) {
        std::string s;
        int pieces = int(rng() % 12);
        for (int p = 0; p < pieces; p++) {
            uint8_t buf[4];
            switch (rng() % 5) {
                case 0: s += char(rng() % 0x80); break;                  // any ASCII
                case 1: s += char(0x80 + rng() % 0x80); break;           // any high byte
                case 2: {                                                // a valid character
                    uint32_t cp = rng() % 0x110000;
                    if (cp >= 0xD800 && cp < 0xE000) cp = 0xE9;
                    s.append(reinterpret_cast<char*>(buf), size_t(charconv_utf8_encode(cp, buf)));
                    break;
                }
                case 3: {                                                // a cut sequence
                    int32_t n = charconv_utf8_encode(0x800 + rng() % 0x10F000, buf);
                    s.append(reinterpret_cast<char*>(buf), size_t(n - 1));
                    break;
                }
                default: s += "\xed\xa0\x80"; break;                     // a surrogate
            }
        }
        job.outlen = 0;
        emit_json_str(&job, bytes_of(s), int32_t(s.size()));
        json_file << buffered() << "\n";
        for (unsigned char b : s) hex_file << "0123456789abcdef"[b >> 4] << "0123456789abcdef"[b & 15];
        hex_file << "\n";
    }
    json_file.close();
    hex_file.close();

    std::string script = dir + "/mojisift_json_check.py";
    std::ofstream(script) <<
        "import json, sys\n"
        "def reference(b):\n"
        "    t = b.decode('utf-8', 'surrogateescape')\n"
        "    return ''.join(chr(ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c for c in t)\n"
        "lines = open(sys.argv[1], 'rb').read().split(b'\\n')[:-1]\n"
        "inputs = open(sys.argv[2]).read().split('\\n')[:-1]\n"
        "assert len(lines) == len(inputs) == 2000, (len(lines), len(inputs))\n"
        "for n, (line, h) in enumerate(zip(lines, inputs)):\n"
        "    value = json.loads(line.decode('utf-8', 'strict'))\n"
        "    want = reference(bytes.fromhex(h))\n"
        "    if value != want:\n"
        "        sys.exit('line %d: %r != %r' % (n, value, want))\n"
        "print('ok')\n";
    std::string command = "python3 " + script + " " + json_path + " " + hex_path + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string result;
    char buf[4096];
    size_t r;
    while ((r = std::fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, r);
    int status = pclose(p);
    EXPECT_EQ(status, 0) << result;
    EXPECT_EQ(result, "ok\n");
}

// A failed write ends the process with the system's reason and status 1, whether it happens
// at a flush of the buffer or at the final flush of standard output.
TEST_F(output_test, write_errors_end_the_process) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto to_full = [] {
        int fd = open("/dev/full", O_WRONLY);
        if (fd < 0) std::exit(99);
        dup2(fd, 1);
        close(fd);
    };
    EXPECT_EXIT(
        {
            to_full();
            append("some output\n");
            output_flush(&job);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Write error: No space left on device\n$");
    EXPECT_EXIT(
        {
            to_full();
            std::fputs("pending in the stdio buffer", stdout);
            output_close();
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "^Write error: No space left on device\n$");
}

// A slowly drained pipe and a handled signal (no SA_RESTART) interrupting writev: the writes
// come back short, and every byte must still arrive once, in order.
static void ignore_alarm(int) {}

TEST_F(output_test, pieces_arrive_whole_and_in_order_through_partial_writes) {
    std::mt19937 rng(19);
    std::vector<std::string> data(300);
    std::vector<uint8_t*> pieces;
    std::vector<int32_t> lens;
    std::string expected;
    for (size_t p = 0; p < data.size(); p++) {
        data[p].resize(1 + rng() % 5000);
        for (size_t i = 0; i < data[p].size(); i++) data[p][i] = char((p * 31 + i) & 0xFF);
        if (p % 50 == 7) data[p].clear();  // empty pieces are passed over
        pieces.push_back(reinterpret_cast<uint8_t*>(data[p].data()));
        lens.push_back(int32_t(data[p].size()));
        expected += data[p];
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETPIPE_SZ, 4096);
    std::string got;
    std::thread reader([&] {
        sigset_t block;
        sigemptyset(&block);
        sigaddset(&block, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &block, nullptr);  // the alarms interrupt the writer only
        char buf[700];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            got.append(buf, size_t(n));
            usleep(20);
        }
    });
    struct sigaction action = {}, old = {};
    action.sa_handler = ignore_alarm;  // no SA_RESTART: writev returns early
    sigaction(SIGALRM, &action, &old);
    itimerval every = {{0, 300}, {0, 300}}, off = {};
    setitimer(ITIMER_REAL, &every, nullptr);

    std::fflush(stdout);
    int saved = dup(1);
    dup2(fds[1], 1);
    int64_t written = output_write_pieces(pieces.data(), lens.data(), int32_t(pieces.size()));
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &old, nullptr);
    dup2(saved, 1);
    close(saved);
    close(fds[1]);
    reader.join();
    close(fds[0]);
    EXPECT_EQ(written, int64_t(expected.size()));
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "bytes lost, repeated or out of order";
}
