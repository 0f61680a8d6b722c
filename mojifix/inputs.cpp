// The input runner: opens each input, converts it when asked, and runs it on the pipeline.
#include "inputs.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "args_input.h"
#include "changes.h"
#include "convert.h"
#include "layouts.h"
#include "options.h"
#include "output.h"
#include "output_target.h"
#include "progress.h"
#include "registry.h"
#include "stream_input.h"

namespace {

const char STDIN_NAME[] = "(standard input)";

struct Totals {
    int64_t passed = 0;   // over-long lines passed through
    int64_t cut = 0;      // over-long texts cut
    bool failed = false;  // an input could not be read, or an output not written
};

IoSettings settings() {
    IoSettings io = {Fix.hex, Fix.threads, nullptr, fix_line, fix_state_new, fix_state_free};
    io.conserve = 1;
    return io;
}

void report_errno(const char* name, int err) {
    std::fprintf(stderr, "mojifix: %s: %s\n", name, std::strerror(err));
}

// Reads the whole descriptor. Returns 0 or an errno value.
int read_all(int fd, std::vector<uint8_t>* data) {
    uint8_t buf[1 << 16];
    for (;;) {
        ssize_t got = read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        data->insert(data->end(), buf, buf + got);
    }
}

void write_to_pipe(void* arg, const uint8_t* bytes, size_t n) {
    int fd = *static_cast<int*>(arg);
    while (n > 0) {
        ssize_t w = write(fd, bytes, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) return;  // the reader is gone: the run is ending
        bytes += w;
        n -= size_t(w);
    }
}

// --from: a whole file and its conversion to UTF-8, which a thread writes into a pipe while
// the pipeline reads and repairs it from the other end.
class Conversion {
public:
    ~Conversion() { finish(); }

    // Reads (maps) the file and starts the conversion. Returns the descriptor to read the text
    // from, or -1 after a message.
    int start(int fd, const char* name) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            void* m = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                map_ = static_cast<const uint8_t*>(m);
                size_ = size_t(st.st_size);
            }
        }
        if (map_ == nullptr) {
            int err = read_all(fd, &data_);
            if (err != 0) {
                report_errno(name, err);
                return -1;
            }
        }
        if (Fix.from == FROM_AUTO) {
            decided_ = decide_file_encoding(bytes(), size());
            have_decided_ = true;
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            report_errno(name, errno);
            return -1;
        }
        write_end_ = fds[1];
        name_ = name;
        thread_ = std::thread([this] { run(); });
        return fds[0];
    }

    // The legacy set the text is converted from (registry index), or -1 when it is Unicode:
    // mojibake in converted text was read in that set (in a mixed file, its UTF-8 lines too:
    // the set of the file's other lines is the one its writers' tools read text in).
    int32_t mend_page() const {
        int32_t from = Fix.from;
        if (from == FROM_AUTO)
            from = decided_.kind == FILE_LEGACY || decided_.kind == FILE_MIXED ? decided_.legacy : -1;
        return from >= 0 && legacy_set(from) ? from : -1;
    }

    // Waits for the converter and releases the file.
    void finish() {
        if (thread_.joinable()) thread_.join();
        if (map_ != nullptr) munmap(const_cast<uint8_t*>(map_), size_);
        map_ = nullptr;
    }

private:
    void run() {
        const uint8_t* d = bytes();
        size_t n = size();
        Converted c;
        ConvertSink sink = {write_to_pipe, &write_end_};
        if (!convert_to_utf8(d, n, Fix.from, sink, &c, have_decided_ ? &decided_ : nullptr)) {
            std::fprintf(stderr, "mojifix: %s: %s; left unconverted\n", name_,
                         c.decided.kind == FILE_BINARY ? "not text (NUL bytes)"
                                                       : "no encoding reads it cleanly");
            write_to_pipe(&write_end_, d, n);
        }
        if (c.replaced > 0) {
            int32_t from = c.decided.kind == FILE_MIXED ? c.decided.legacy : c.decided.encoding;
            std::fprintf(stderr, "mojifix: %s: bytes that are not %s written as U+FFFD\n", name_,
                         encodings[from].descriptor.name);
        }
        close(write_end_);
    }

    const uint8_t* bytes() const { return map_ != nullptr ? map_ : data_.data(); }
    size_t size() const { return map_ != nullptr ? size_ : data_.size(); }

    FileEncoding decided_ = {};
    bool have_decided_ = false;
    const uint8_t* map_ = nullptr;
    size_t size_ = 0;
    std::vector<uint8_t> data_;
    int write_end_ = -1;
    const char* name_ = "";
    std::thread thread_;
};

// Runs one file (or standard input) on the pipeline. Returns false when it could not be read.
bool run_file(const char* path, Totals* totals) {
    bool is_stdin = std::strcmp(path, "-") == 0;
    const char* name = is_stdin ? STDIN_NAME : path;
    int fd = is_stdin ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        report_errno(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        report_errno(path, EISDIR);
        if (!is_stdin) close(fd);
        return false;
    }
    int source = fd;
    Conversion conversion;
    Run.mend_page = -1;
    Run.raw_page = Fix.from == FROM_NONE && !is_stdin ? raw_lines_set(fd) : -1;
    if (Fix.from != FROM_NONE) {
        source = conversion.start(fd, name);
        if (source < 0) {
            if (!is_stdin) close(fd);
            return false;
        }
        Run.mend_page = conversion.mend_page();
    }
    Run.name = name;
    Run.texts = 0;
    IoSettings io = settings();
    Progress progress;
    progress_open(&progress, source);
    StreamStats stats;
    stream_run(source, &io, &DEFAULT_GEOMETRY, READ_LINE_MAX,
               progress.enabled ? &progress : nullptr, &stats);
    progress_close(&progress);
    if (source != fd) close(source);
    conversion.finish();
    if (!is_stdin) close(fd);
    totals->passed += stats.skipped;
    if (stats.read_errno != 0) {
        report_errno(name, stats.read_errno);
        return false;
    }
    return true;
}

// Runs the texts inputs[first, last) on the pipeline, each one input line.
void run_texts(int32_t first, int32_t last, Totals* totals) {
    std::vector<char*> texts;
    for (int32_t i = first; i < last; i++) texts.push_back(const_cast<char*>(Fix.inputs[i].value));
    Run.name = "(text)";
    Run.texts = 1;
    IoSettings io = settings();
    totals->cut += args_run(int(texts.size()), texts.data(), &io, &DEFAULT_GEOMETRY);
}

// The byte order mark that begins an output in a Unicode form that has one.
void write_output_mark() {
    if (Run.to == nullptr) return;
    static const uint8_t be16[] = {0xFE, 0xFF}, be32[] = {0, 0, 0xFE, 0xFF};
    int32_t kind = encodings[Fix.to].descriptor.kind;
    if (kind == CHARCONV_UTF16) std::fwrite(be16, 1, 2, stdout);
    if (kind == CHARCONV_UTF32) std::fwrite(be32, 1, 4, stdout);
}

// The output encoding as the records use it: UTF-16 and UTF-32 with a mark are written
// big-endian after the mark of write_output_mark; UTF-8 needs no conversion.
const charconv_encoding* output_encoding() {
    if (Fix.to < 0) return nullptr;
    int32_t kind = encodings[Fix.to].descriptor.kind;
    if (kind == CHARCONV_UTF8) return nullptr;
    if (kind == CHARCONV_UTF16) return &encodings[encoding_index("UTF-16BE")].descriptor;
    if (kind == CHARCONV_UTF32) return &encodings[encoding_index("UTF-32BE")].descriptor;
    return &encodings[Fix.to].descriptor;
}

// Every input in order into the current standard output.
void run_all(Totals* totals) {
    write_output_mark();
    if (Fix.ninputs == 0) {
        totals->failed |= !run_file("-", totals);
        return;
    }
    for (int32_t i = 0; i < Fix.ninputs;) {
        if (Fix.inputs[i].is_text) {
            int32_t j = i;
            while (j < Fix.ninputs && Fix.inputs[j].is_text) j++;
            run_texts(i, j, totals);
            i = j;
        } else {
            totals->failed |= !run_file(Fix.inputs[i].value, totals);
            i++;
        }
    }
}

// Each file into a temporary file that replaces it once it is complete.
void run_in_place(Totals* totals) {
    for (int32_t i = 0; i < Fix.ninputs; i++) {
        const char* path = Fix.inputs[i].value;
        struct stat st;
        if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            report_errno(path, stat(path, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
            totals->failed = true;
            continue;
        }
        if (target_begin(path, path) != 0) {
            totals->failed = true;
            continue;
        }
        write_output_mark();
        if (!run_file(path, totals)) {
            target_abort();
            totals->failed = true;
            continue;
        }
        if (target_commit(path, Fix.suffix) != 0) totals->failed = true;
    }
}

// -o FILE: a regular file (or a new one) is written beside and renamed; anything else (a
// device, a pipe) is written directly.
void run_to_file(Totals* totals) {
    const char* path = Fix.output;
    if (target_is_special(path)) {
        int fd = open(path, O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            report_errno(path, errno);
            totals->failed = true;
            return;
        }
        std::fflush(stdout);
        dup2(fd, STDOUT_FILENO);
        close(fd);
        run_all(totals);
        return;
    }
    if (target_begin(path, path) != 0) {
        totals->failed = true;
        return;
    }
    run_all(totals);
    if (target_commit(path, nullptr) != 0) totals->failed = true;
}

}  // namespace

int run_inputs() {
    Run.color = Fix.mode != FIX_MODE_REPAIR && color_wanted(Fix.color);
    Run.to = output_encoding();
    Totals totals;
    if (Fix.in_place) run_in_place(&totals);
    else if (Fix.output != nullptr) run_to_file(&totals);
    else run_all(&totals);
    output_close();

    if (totals.passed > 0)
        std::fprintf(stderr, "mojifix: %lld over-long line%s (%d bytes or more) passed through unchanged\n",
                     static_cast<long long>(totals.passed), totals.passed == 1 ? "" : "s",
                     int(READ_LINE_MAX));
    if (totals.cut > 0)
        std::fprintf(stderr, "mojifix: %lld over-long text%s cut to %d bytes\n",
                     static_cast<long long>(totals.cut), totals.cut == 1 ? "" : "s",
                     int(MAX_INPUT_LEN));
    int64_t unencodable = Lines_unencodable.load();
    if (unencodable > 0)
        std::fprintf(stderr, "mojifix: %lld line%s held characters that %s cannot (written as '?')\n",
                     static_cast<long long>(unencodable), unencodable == 1 ? "" : "s",
                     encodings[Fix.to].descriptor.name);
    if (Fix.mode != FIX_MODE_REPAIR) {
        if (totals.failed) return 2;
        return Lines_changed.load() > 0 ? 1 : 0;
    }
    return totals.failed || unencodable > 0 ? 1 : 0;
}
