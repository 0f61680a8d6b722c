// The output target: a temporary file beside the destination, put in its place when complete.
#include "output_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "output.h"

namespace {

char Temp[PATH_MAX + 16];      // the temporary file while a target is open, else ""
int SavedStdout = -1;          // the process's own standard output while a target is open
volatile sig_atomic_t Active = 0;

// Async-signal-safe: called from a fatal signal and from a failed write.
void remove_temp() {
    if (Active) unlink(Temp);
    Active = 0;
}

void on_signal(int sig) {
    remove_temp();
    signal(sig, SIG_DFL);
    raise(sig);
}

void report(const char* path, int err) { std::fprintf(stderr, "mojifix: %s: %s\n", path, std::strerror(err)); }

void restore_stdout() {
    if (SavedStdout < 0) return;
    std::fflush(stdout);
    std::clearerr(stdout);
    dup2(SavedStdout, STDOUT_FILENO);
    close(SavedStdout);
    SavedStdout = -1;
}

}  // namespace

bool target_is_special(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && !S_ISREG(st.st_mode);
}

int target_begin(const char* path, const char* like) {
    // The temporary file goes in the destination's directory, so the rename stays on one
    // file system; a symbolic link is followed to the file it names.
    char real[PATH_MAX];
    const char* dest = realpath(path, real) != nullptr ? real : path;
    const char* slash = std::strrchr(dest, '/');
    int dir_len = slash != nullptr ? int(slash - dest) + 1 : 0;
    if (std::snprintf(Temp, sizeof Temp, "%.*s.mojifix.XXXXXX", dir_len, dest) >= int(sizeof Temp)) {
        report(path, ENAMETOOLONG);
        return -1;
    }
    struct stat st;
    bool has_mode = like != nullptr && stat(like, &st) == 0;
    int fd = mkstemp(Temp);
    if (fd < 0) {
        report(path, errno);
        Temp[0] = '\0';
        return -1;
    }
    Active = 1;
    mode_t mode;
    if (has_mode) {
        mode = st.st_mode & 07777;
        if (fchown(fd, st.st_uid, st.st_gid) != 0) mode &= ~mode_t(06000);  // no set-id bits
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(fd, mode) != 0) {
        report(path, errno);
        close(fd);
        remove_temp();
        return -1;
    }
    output_failure_hook = remove_temp;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(sig, on_signal);
    std::fflush(stdout);
    SavedStdout = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return 0;
}

int target_commit(const char* path, const char* suffix) {
    int err = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) err = errno != 0 ? errno : EIO;
    if (err == 0 && fsync(STDOUT_FILENO) != 0 && errno != EINVAL) err = errno;
    restore_stdout();
    char real[PATH_MAX];
    const char* dest = realpath(path, real) != nullptr ? real : path;
    if (err == 0 && suffix != nullptr) {
        // The backup is a second name of the original, made before the original is replaced.
        char backup[PATH_MAX + 256];
        std::snprintf(backup, sizeof backup, "%s%s", path, suffix);
        if (unlink(backup) != 0 && errno != ENOENT) err = errno;
        else if (link(dest, backup) != 0) err = errno;
        if (err != 0) {
            report(backup, err);
            remove_temp();
            return -1;
        }
    }
    if (err == 0 && rename(Temp, dest) != 0) err = errno;
    if (err != 0) {
        report(path, err);
        remove_temp();
        return -1;
    }
    Active = 0;
    Temp[0] = '\0';
    return 0;
}

void target_abort() {
    restore_stdout();
    remove_temp();
}
