// --detect: reads each file whole and prints the whole-file decision.
#include "detect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert.h"
#include "options.h"
#include "output.h"
#include "registry.h"

namespace {

// Devices and pipes that never end (/dev/zero) are judged by their first bytes.
constexpr size_t STREAM_SAMPLE = 1 << 20;

// Reads a file, or its first STREAM_SAMPLE bytes when it is not a regular file. 0 or errno.
int read_input(const char* path, std::vector<uint8_t>* data) {
    bool is_stdin = std::strcmp(path, "-") == 0;
    int fd = is_stdin ? STDIN_FILENO : open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    int err = 0;
    // Opening a directory read-only succeeds, so it is turned away here: with err set, the loop
    // below never runs.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) err = EISDIR;
    // A regular file is read to its end; a pipe that holds 5 MiB is judged by its first 1,048,576
    // bytes.
    size_t cap = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? SIZE_MAX : STREAM_SAMPLE;
    uint8_t buf[1 << 16];
    while (err == 0 && data->size() < cap) {
        // The last read is trimmed so that data never grows past cap: with 1,000,000 bytes of a
        // stream held, at most 48,576 more are asked for.
        size_t want = cap - data->size() < sizeof buf ? cap - data->size() : sizeof buf;
        ssize_t got = read(fd, buf, want);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) err = errno;
        if (got <= 0) break;
        data->insert(data->end(), buf, buf + got);
    }
    // Standard input is not opened here, so it is left open. A read error is already saved in err,
    // out of reach of what close does to errno.
    if (!is_stdin) close(fd);
    return err;
}

void json_string(std::string* out, const char* s) {
    *out += '"';
    for (const char* c = s; *c != '\0'; c++) {
        // Where char is signed, a byte of 0x80 or more would compare as below 0x20 and be escaped
        // as a control character.
        unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u == '\\') {
            *out += '\\';
            *out += char(u);
        } else if (u < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", u);
            *out += esc;
        } else {
            *out += char(u);
        }
    }
    *out += '"';
}

// Counts the line ends of decoded text, across pieces.
struct EndCounter {
    FileEncoding* f;
    // Kept between calls, so a CR that ends one piece and an LF that begins the next count as one
    // CRLF.
    bool after_cr = false;
};

// A CR is counted only once the byte after it is known: in "a\r\r\nb" the second CR settles the
// first as a lone one, then the LF makes a CRLF, giving cr 1 and crlf 1.
void count_ends(void* arg, const uint8_t* b, size_t n) {
    EndCounter* c = static_cast<EndCounter*>(arg);
    for (size_t i = 0; i < n; i++) {
        if (b[i] == '\n') {
            (c->after_cr ? c->f->crlf : c->f->lf)++;
        } else if (c->after_cr) {
            c->f->cr++;
        }
        c->after_cr = b[i] == '\r';
    }
}

// The decision for a file; the line ends of UTF-16 and UTF-32 are counted in its text.
FileEncoding decide(const std::vector<uint8_t>& data) {
    FileEncoding f = decide_file_encoding(data.data(), data.size());
    // For the other kinds decide_file_encoding has already counted the line ends in the raw bytes.
    if (f.kind != FILE_UNICODE) return f;
    EndCounter counter{&f};
    Converted c;
    convert_to_utf8(data.data(), data.size(), f.encoding, {count_ends, &counter}, &c);
    // A CR that ends the text has no later byte to settle it, so it is added here.
    if (counter.after_cr) f.cr++;
    return f;
}

std::string json_record(const char* name, const FileEncoding& f) {
    std::string out = "{\"file\":";
    json_string(&out, name);
    out += ",\"encoding\":";
    // The index is -1 for an empty, binary or unknown file and must not reach the table.
    if (f.encoding >= 0) json_string(&out, encodings[f.encoding].descriptor.name);
    else out += "null";
    char buf[128];
    if (f.kind == FILE_MIXED || f.kind == FILE_LEGACY) {
        out += ",\"legacy\":";
        json_string(&out, encodings[f.legacy].descriptor.name);
    }
    std::snprintf(buf, sizeof buf, ",\"confidence\":%.2f,\"candidates\":[", f.confidence);
    out += buf;
    for (int32_t i = 0; i < f.ncandidates; i++) {
        out += i > 0 ? ",{\"encoding\":" : "{\"encoding\":";
        json_string(&out, encodings[f.candidates[i].encoding].descriptor.name);
        // Costs are whole hundredths: 1234 prints as 12.34, and 5 as 0.05.
        std::snprintf(buf, sizeof buf, ",\"cost\":%d.%02d}", f.candidates[i].cost / 100,
                      f.candidates[i].cost % 100);
        out += buf;
    }
    // Closes the candidates array opened above, which stays empty when nothing was ranked. Three
    // counts of 19 digits still fit in buf.
    std::snprintf(buf, sizeof buf,
                  "],\"bom\":%s,\"line_terminators\":{\"lf\":%lld,\"crlf\":%lld,\"cr\":%lld}}\n",
                  f.bom > 0 ? "true" : "false", static_cast<long long>(f.lf),
                  static_cast<long long>(f.crlf), static_cast<long long>(f.cr));
    out += buf;
    return out;
}

}  // namespace

int detect_files(int count, const char* const* paths, bool json) {
    int status = 0;
    for (int i = 0; i < count; i++) {
        const char* name = std::strcmp(paths[i], "-") == 0 ? "(standard input)" : paths[i];
        std::vector<uint8_t> data;
        int err = read_input(paths[i], &data);
        if (err != 0) {
            std::fprintf(stderr, "mojifix: %s: %s\n", paths[i], std::strerror(err));
            status = 1;
            // A file that fails sets the exit status but does not stop the ones after it.
            continue;
        }
        const FileEncoding f = decide(data);
        if (json) {
            std::string record = json_record(name, f);
            std::fwrite(record.data(), 1, record.size(), stdout);
            continue;
        }
        char what[160];
        file_encoding_name(f, what, sizeof what);
        if (f.encoding >= 0) std::printf("%s: %s (confidence %.2f)\n", name, what, f.confidence);
        else std::printf("%s: %s\n", name, what);
    }
    output_close();
    return status;
}
