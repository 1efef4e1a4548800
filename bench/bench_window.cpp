// The window's start-up against a bare Qt 6 Widgets window (bare_window.cpp),
// on the X display in DISPLAY: the time from launch until the X server maps
// the program's window, and its resident memory once it is up. The two are
// launched in turn, in alternating order, and compared by their medians, so
// that the ratios hold on a busy machine.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Long enough for the first paint after mapping; the program is idle then.
constexpr auto kSettle = std::chrono::milliseconds(500);
constexpr auto kTimeout = std::chrono::seconds(20);
// The ratios to the bare window that start-up is held to.
constexpr double kTimeTarget = 1.3;
constexpr double kMemoryTarget = 1.1;

struct Sample {
    double milliseconds;
    double cpuMilliseconds;
    double rssMiB;
};

long WindowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) XFree(data);
    return pid;
}

double RssMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// The processor time all of pid's threads have had, from the scheduler's
// own count in nanoseconds: steadier than the wall clock on a busy machine.
double CpuMilliseconds(pid_t pid)
{
    double total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        unsigned long long nanoseconds = 0;
        if (schedstat >> nanoseconds) total += static_cast<double>(nanoseconds) / 1e6;
    }
    return total;
}

void Drain(Display* display)
{
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// Starts program, waits until the server maps a window that carries its
// process id, and measures; then ends the program.
std::optional<Sample> Launch(Display* display, Atom pidAtom, const std::string& program)
{
    Drain(display);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;

    std::optional<Clock::time_point> mapped;
    double cpu = 0;
    while (!mapped) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && WindowPid(display, event.xmap.window, pidAtom) == pid) {
                mapped = Clock::now();
                cpu = CpuMilliseconds(pid);
            }
        }
        if (mapped) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(start + kTimeout - Clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(left.count()));
    }
    std::optional<Sample> sample;
    if (mapped) {
        std::this_thread::sleep_for(kSettle);
        sample = Sample{std::chrono::duration<double, std::milli>(*mapped - start).count(), cpu, RssMiB(pid)};
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s PROGRAM BARE-WINDOW [ROUNDS]\n", argv[0]);
        return 2;
    }
    const std::string programs[2] = {argv[2], argv[1]}; // the baseline first
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench-window: cannot open the display (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "");
        return 1;
    }
    // Without a window manager every top-level window is the root's child,
    // so the root hears of its mapping.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSync(display, False);

    std::vector<double> milliseconds[2];
    std::vector<double> cpu[2];
    std::vector<double> rss[2];
    // One launch each first, unmeasured: it brings the libraries into the
    // page cache.
    for (int round = -1; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            const int which = (round + turn) % 2 == 0 ? 0 : 1; // alternating order
            const std::optional<Sample> sample = Launch(display, pidAtom, programs[which]);
            if (!sample) {
                std::fprintf(stderr, "bench-window: %s showed no window within %lld s\n", programs[which].c_str(),
                             static_cast<long long>(kTimeout.count()));
                return 1;
            }
            if (round < 0) continue;
            milliseconds[which].push_back(sample->milliseconds);
            cpu[which].push_back(sample->cpuMilliseconds);
            rss[which].push_back(sample->rssMiB);
        }
    }
    XCloseDisplay(display);

    const double time[2] = {Median(milliseconds[0]), Median(milliseconds[1])};
    const double processor[2] = {Median(cpu[0]), Median(cpu[1])};
    const double memory[2] = {Median(rss[0]), Median(rss[1])};
    std::printf("window start-up, %d interleaved rounds, medians: launch to mapped window, processor time\n"
                "until then, resident memory once shown\n",
                rounds);
    std::printf("  bare Qt 6 window  %7.1f ms  %7.1f ms cpu  %6.1f MiB\n", time[0], processor[0], memory[0]);
    std::printf("  velvane           %7.1f ms  %7.1f ms cpu  %6.1f MiB\n", time[1], processor[1], memory[1]);
    std::printf("  ratio             %7.2fx    %7.2fx        %6.2fx\n", time[1] / time[0], processor[1] / processor[0],
                memory[1] / memory[0]);
    // A measurement, not a test: it says how the ratios stand, and exits 0.
    const bool met = time[1] / time[0] <= kTimeTarget && memory[1] / memory[0] <= kMemoryTarget;
    std::printf("%s (targets: time %.2fx, memory %.2fx)\n", met ? "all targets met" : "TARGET MISSED", kTimeTarget,
                kMemoryTarget);
    return 0;
}
