// The progress line on standard error while a regular file is searched.
#include "progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

// Draws a one-line status on standard error while input is read, and takes it away at the end.
// Opening clears the caller's Progress and enables it only for a terminal and a regular file. Each
// update then redraws the line if enough time has passed, and closing erases what was drawn. All
// state lives in that Progress, so it must be opened before the other calls; times come from the
// monotonic clock, which setting the system time does not move.
static int64_t now_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

static const int64_t REDRAW_NS = 250000000;

void progress_open(Progress* p, int fd) {
    // Cleared before the tests, so that an early return leaves enabled and drawn at 0 and later
    // calls do nothing.
    std::memset(p, 0, sizeof *p);
    struct stat st;
    if (!isatty(2) || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    off_t at = lseek(fd, 0, SEEK_CUR);
    p->enabled = 1;
    p->total = int64_t(st.st_size) - (at > 0 ? int64_t(at) : 0);
    p->start_ns = p->last_ns = now_ns();
}

static int32_t format_bytes(char* out, int32_t size, double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    int u = 0;
    while (bytes >= 1024 && u < 4) {
        bytes /= 1024;
        u++;
    }
    return std::snprintf(out, size_t(size), u == 0 ? "%.0f %s" : "%.1f %s", bytes, units[u]);
}

void progress_format(char* out, int32_t size, int64_t offset, int64_t total, int64_t lines,
                     double seconds) {
    char done[32], all[32], rate[32], left[32];
    format_bytes(done, sizeof done, double(offset));
    format_bytes(all, sizeof all, double(total));
    double per_second = seconds > 0 ? double(offset) / seconds : 0;
    format_bytes(rate, sizeof rate, per_second);
    if (per_second > 0 && total >= offset) {
        // Adding 0.5 rounds to the nearest second: 3 MiB left at 2 MiB/s is 1.5 s, shown as 0:02.
        long long s = (long long)(double(total - offset) / per_second + 0.5);
        if (s >= 3600)
            std::snprintf(left, sizeof left, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
        else
            std::snprintf(left, sizeof left, "%lld:%02lld", s / 60, s % 60);
    } else {
        std::snprintf(left, sizeof left, "?");
    }
    int percent = total > 0 ? int(offset * 100 / total) : 100;
    std::snprintf(out, size_t(size), "%s of %s (%d%%), %lld lines, %s/s, %s left", done, all,
                  percent, (long long)lines, rate, left);
}

void progress_update(void* arg, int64_t offset, int64_t lines) {
    Progress* p = static_cast<Progress*>(arg);
    if (!p->enabled) return;
    int64_t t = now_ns();
    if (t - p->last_ns < REDRAW_NS) return;
    p->last_ns = t;
    char line[256];
    line[0] = '\r';
    // The 8 bytes held back leave room for the leading carriage return and for the erase sequence
    // appended below.
    progress_format(line + 1, sizeof line - 8, offset, p->total, lines,
                    double(t - p->start_ns) / 1e9);
    std::strcat(line, "\x1b[K");
    // Best effort: a terminal that cannot take the line changes nothing else.
    if (write(2, line, std::strlen(line)) > 0) p->drawn = 1;
}

void progress_close(Progress* p) {
    if (p->drawn && write(2, "\r\x1b[K", 4) < 0) {
        // Nothing to do: the line stays.
    }
    p->drawn = 0;
}
