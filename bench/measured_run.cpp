// velvane-bench-run [--sample] STDOUT_PATH COMMAND [ARGS...]: runs COMMAND
// with its standard output sent to STDOUT_PATH and prints
// "SECONDS PEAK_KIB USER SYSTEM": the time it took, its peak resident memory,
// and the processor time it used.
//
// The kernel keeps a process's resident pages in counters per processor and
// adds them up in batches, so the peak that it reports can be off by some
// hundreds of KiB, and more so for a process of several threads. With
// --sample the peak is the highest of the exact counts in
// /proc/PID/smaps_rollup, read every 20 microseconds while the command runs
// (so not for timing).
//
// A small, statically linked parent, so that what the kernel reports as the
// child's peak resident memory is the child's own: a child started from a
// large process (fork, or posix_spawn sharing its memory) inherits that
// process's high-water mark until it calls exec.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The command's resident memory now, in KiB, or 0 if it cannot be read.
long ExactRssKiB(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/smaps_rollup", static_cast<int>(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[4096];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* rss = std::strstr(text, "\nRss:");
    return rss != nullptr ? std::strtol(rss + 5, nullptr, 10) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool sample = argc > 1 && std::strcmp(argv[1], "--sample") == 0;
    if (sample) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: velvane-bench-run [--sample] STDOUT_PATH COMMAND [ARGS...]\n");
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
    long sampledPeak = 0;
    for (;;) {
        const pid_t done = ::wait4(pid, &status, sample ? WNOHANG : 0, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return 1;
        if (done == 0) {
            const long rss = ExactRssKiB(pid);
            if (rss > sampledPeak) sampledPeak = rss;
            const timespec pause{0, 20'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    const double seconds = Now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velvane-bench-run: %s failed\n", argv[2]);
        return 1;
    }
    const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    std::printf("%.6f %ld %.6f %.6f\n", seconds, sample ? sampledPeak : usage.ru_maxrss, cpu(usage.ru_utime),
                cpu(usage.ru_stime));
    return 0;
}
