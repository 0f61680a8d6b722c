// Runs a built program with arguments and standard input; collects output and status.
#include "run_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Runs a child process with its standard streams on pipes, or standard output on a file, and
// serves them from one poll loop so that neither side stalls on a full pipe. run_tool only adds
// the path from tool_path. run_program forks, exchanges data until both output pipes are finished,
// then reaps the child and converts its wait status.
const char* tool_path() { return MOJISIFT_BINARY; }

ToolResult run_tool(const std::vector<std::string>& args, const std::string& input,
                    const std::string& stdout_path) {
    return run_program(tool_path(), args, input, stdout_path);
}

ToolResult run_program(const char* program, const std::vector<std::string>& args,
                       const std::string& input, const std::string& stdout_path) {
    // Keeps status -1 when pipe or fork fails, a value that no exited or killed child yields.
    ToolResult result;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) return result;
    signal(SIGPIPE, SIG_IGN);  // the tool may exit before reading all of its input

    pid_t pid = fork();
    if (pid < 0) return result;
    if (pid == 0) {
        dup2(in_pipe[0], 0);
        if (stdout_path.empty()) {
            dup2(out_pipe[1], 1);
        } else {
            int fd = open(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0) _exit(127);
            dup2(fd, 1);
            close(fd);
        }
        dup2(err_pipe[1], 2);
        // A copy of in_pipe[1] left open here would keep the program from ever seeing end of file
        // on its own input.
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        // An ignored signal stays ignored across execv, so the default is put back first.
        signal(SIGPIPE, SIG_DFL);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program, argv.data());
        _exit(127);
    }
    close(in_pipe[0]);
    // While the parent held these write ends, read could never report end of file and the loop
    // would not finish.
    close(out_pipe[1]);
    close(err_pipe[1]);

    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        close(in_fd);
        in_fd = -1;
    } else {
        // POLLOUT promises only some room; a blocking write of a large input could hang while the
        // child waits for its output to be drained.
        fcntl(in_fd, F_SETFL, O_NONBLOCK);
    }
    int out_fd = out_pipe[0], err_fd = err_pipe[0];
    char buf[65536];
    while (out_fd >= 0 || err_fd >= 0) {
        pollfd fds[3];
        int n = 0;
        if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
        if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
        if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
        if (poll(fds, n, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < n; i++) {
            if (!fds[i].revents) continue;
            int fd = fds[i].fd;
            if (fd == in_fd) {
                ssize_t w = write(in_fd, input.data() + written, input.size() - written);
                if (w > 0) written += size_t(w);
                // Any other error, such as EPIPE from a child that stopped reading, counts the
                // rest as written so the pipe gets closed.
                if (w < 0 && errno != EAGAIN) written = input.size();
                if (written >= input.size()) {
                    close(in_fd);
                    in_fd = -1;
                }
                continue;
            }
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) {
                (fd == out_fd ? result.out : result.err).append(buf, size_t(r));
            } else if (r == 0 || errno != EINTR) {
                close(fd);
                if (fd == out_fd) out_fd = -1; else err_fd = -1;
            }
        }
    }
    if (in_fd >= 0) close(in_fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // An exit with 3 gives 3; death by SIGKILL (9) gives 137.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    return result;
}
