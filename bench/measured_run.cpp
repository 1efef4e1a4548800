// velvane-bench-run STDOUT_PATH COMMAND [ARGS...]: runs COMMAND with its
// standard output sent to STDOUT_PATH and prints "SECONDS PEAK_KIB USER SYSTEM":
// the time it took, its peak resident memory, and the processor time it used.
//
// A small, statically linked parent, so that what the kernel reports as the
// child's peak resident memory is the child's own: a child started from a
// large process (fork, or posix_spawn sharing its memory) inherits that
// process's high-water mark until it calls exec.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

double Now()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: velvane-bench-run STDOUT_PATH COMMAND [ARGS...]\n");
        return 2;
    }
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
        const int out = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(126);
        ::close(out);
        ::execvp(argv[2], argv + 2);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 1;
    const double seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velvane-bench-run: %s failed\n", argv[2]);
        return 1;
    }
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    std::printf("%.6f %ld %.6f %.6f\n", seconds, usage.ru_maxrss, cpu(usage.ru_utime), cpu(usage.ru_stime));
    return 0;
}
