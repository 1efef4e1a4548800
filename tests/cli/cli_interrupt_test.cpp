// velvane-convert stopped part-way, by a signal (SIGKILL too), a full disk, a
// failed read or write, or exhausted memory: OUTPUT keeps its old bytes and
// no temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "small_disk.h"
#include "temp_dir.h"

namespace {

const std::string kOldOutput = "an earlier page\n";

// Every catchable signal whose default action ends a program.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

// Starts velvane-convert INPUT OUTPUT with its standard error in errPath;
// prepare runs in the child before the program starts.
pid_t Start(const std::string& input, const std::string& output, const std::string& errPath,
            const std::function<void()>& prepare = [] {})
{
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(err, 2);
        // As a shell would start it, whatever this test ignores.
        for (const int signal : kEndingSignals) std::signal(signal, SIG_DFL);
        std::signal(SIGXFSZ, SIG_DFL);
        prepare();
        ::execl(VELVANE_CONVERT, VELVANE_CONVERT, input.c_str(), output.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

int Wait(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Temporary files of the page being written, by their name.
std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : FolderEntries(folder))
        if (name.rfind(".velvane-", 0) == 0) found.push_back(name);
    return found;
}

std::string LinkText(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Whether child holds a file in folder open that is none of those named:
// the page it writes, which may have no name there.
bool HoldsPageFile(pid_t child, const std::string& folder, const std::vector<std::string>& known)
{
    const std::string fds = "/proc/" + std::to_string(child) + "/fd";
    for (const std::string& fd : FolderEntries(fds)) {
        const std::string target = LinkText(fds + "/" + fd);
        if (target.rfind(folder + "/", 0) != 0) continue;
        if (std::find(known.begin(), known.end(), target.substr(folder.size() + 1)) == known.end()) return true;
    }
    return false;
}

// The bytes child has read so far, as the kernel counts them.
std::uint64_t BytesRead(pid_t child)
{
    std::ifstream io("/proc/" + std::to_string(child) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

// Waits for what a running child shows, until it has ended.
template <typename Shown>
bool WaitFor(pid_t child, Shown shown)
{
    while (!shown()) {
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid != 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class Interrupted : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(output, kOldOutput);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }

    TempDir dir;
    const std::string output = dir.File("out.html");
    const std::string fifo = dir.File("in.fifo");
    const std::string errors = dir.File("errors");
    // What the folder holds besides the page being written.
    const std::vector<std::string> known = {"errors", "in.fifo", "out.html"};
};

TEST_F(Interrupted, BySignalWhileTheInputStalls)
{
    std::vector<std::vector<int>> cases;
    for (const int signal : kEndingSignals) cases.push_back({signal});
    // A second signal while the first is being handled must not end the
    // program before the temporary file is gone.
    cases.push_back({SIGINT, SIGINT});
    cases.push_back({SIGTERM, SIGHUP});
    cases.push_back({SIGKILL});
    for (const std::vector<int>& signals : cases) {
        const int signal = signals.front();
        const pid_t child = Start(fifo, output, errors);
        // Half a record, then nothing more: the converter waits for the rest.
        const int feed = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        ASSERT_EQ(::write(feed, "#URL\n\tNAME=half", 15), 15);
        ASSERT_TRUE(WaitFor(child, [&] { return HoldsPageFile(child, dir.Path(), known); }));

        for (const int each : signals) ::kill(child, each);
        const int status = Wait(child);
        ::close(feed);
        // Ended by one of them: the lowest pending signal comes first.
        EXPECT_TRUE(WIFSIGNALED(status) &&
                    std::find(signals.begin(), signals.end(), WTERMSIG(status)) != signals.end())
            << "signal " << signal << ", status " << status;
        EXPECT_EQ(ReadFile(output), kOldOutput) << "signal " << signal;
        const std::vector<std::string> left = TemporaryFiles(dir.Path());
        EXPECT_TRUE(left.empty()) << "signal " << signal << " left " << left[0];
    }
}

// SIGKILL at a random point of the input: the page written so far has no
// name, so nothing is left of it. Each kill waits for the converter to have
// read what it was given, and comes before the input's end, which the page
// could be put in place after.
TEST_F(Interrupted, ByKillAtRandomMoments)
{
    std::string hotlist;
    for (int i = 0; hotlist.size() < 4'000'000; ++i)
        hotlist += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    std::signal(SIGPIPE, SIG_IGN);
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> amount(0, hotlist.size());
    for (int round = 0; round < 12; ++round) {
        const std::size_t given = round == 0 ? 0 : amount(random);
        const pid_t child = Start(fifo, output, errors);
        const int feed = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(feed, 0);
        for (std::size_t at = 0; at < given;) {
            const ssize_t n = ::write(feed, hotlist.data() + at, given - at);
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
        EXPECT_TRUE(WaitFor(child, [&] {
            return BytesRead(child) >= given && HoldsPageFile(child, dir.Path(), known);
        })) << "given " << given;
        ::kill(child, SIGKILL);
        const int status = Wait(child);
        ::close(feed);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "given " << given << ", status " << status;
        EXPECT_EQ(ReadFile(output), kOldOutput) << "given " << given;
        EXPECT_EQ(FolderEntries(dir.Path()), known) << "given " << given;
    }
}

TEST(InterruptedAtRandom, EverySignalLeavesTheOldPageOrTheNewOne)
{
    TempDir dir;
    std::string hotlist;
    for (int i = 0; hotlist.size() < 10'000'000; ++i)
        hotlist += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    const std::string input = dir.File("in.hotlist");
    const std::string output = dir.File("out.html");
    WriteFile(input, hotlist);
    // The whole page, and how soon a conversion can end here: the fastest
    // of three, as the first may be slowed by a cold cache or a busy machine.
    auto took = std::chrono::microseconds::max();
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Wait(Start(input, output, dir.File("errors"))), 0);
        took = std::min(took, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start));
    }
    const std::string page = ReadFile(output);

    std::mt19937 random(20261215);
    int stoppedPartWay = 0;
    std::uniform_int_distribution<long> moment(0, took.count() * 5 / 4);
    for (const int signal : kEndingSignals) {
        for (int round = 0; round < 4; ++round) {
            WriteFile(output, kOldOutput);
            const pid_t child = Start(input, output, dir.File("errors"));
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(child, signal);
            const int status = Wait(child);
            const std::string after = ReadFile(output);
            // Ended by the signal, or done before it came.
            EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == signal) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
                << "signal " << signal << ", status " << status;
            EXPECT_TRUE(after == kOldOutput || after == page) << "signal " << signal << ": " << after.size() << " bytes";
            stoppedPartWay += after == kOldOutput ? 1 : 0;
            if (WIFEXITED(status)) {
                EXPECT_TRUE(after == page);
            }
            EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"errors", "in.hotlist", "out.html"}))
                << "signal " << signal;
        }
    }
    // Enough of the moments fell inside a conversion for the rounds to have
    // tested something; how many depends on how busy the machine is.
    EXPECT_GE(stoppedPartWay, 8) << "signals that came before the rename";
}

TEST_F(Interrupted, ByMemoryRunningOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    const pid_t child = Start(fifo, output, errors, [] {
        const struct rlimit space = {256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &space);
    });
    // One name field that never ends, until the converter stops reading.
    std::signal(SIGPIPE, SIG_IGN);
    const int feed = ::open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    ASSERT_EQ(::write(feed, "\tNAME=", 6), 6);
    const std::string block(1 << 16, 'x');
    while (::write(feed, block.data(), block.size()) > 0) {
    }
    ::close(feed);
    const int status = Wait(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << status;
    EXPECT_NE(ReadFile(errors).find("Not enough memory to convert"), std::string::npos) << ReadFile(errors);
    EXPECT_EQ(ReadFile(output), kOldOutput);
    EXPECT_TRUE(TemporaryFiles(dir.Path()).empty());
#endif
}

TEST(Failed, ReadWriteAndFullDiskKeepTheOutput)
{
    TempDir dir;
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    WriteFile(dir.File("in"), large);
    const SmallDisk disk(dir.File("small"), 64 * 1024);
    // As `ulimit -f` in a shell: SIGXFSZ is left to its default action.
    const auto fileSizeLimit = [] {
        const struct rlimit size = {100000, 100000};
        ::setrlimit(RLIMIT_FSIZE, &size);
    };
    const struct {
        const char* what;
        std::string input;
        std::string folder;
        std::function<void()> prepare;
        const char* message;
    } cases[] = {
        {"read error", "/proc/self/mem", dir.Path(), [] {}, "Can not read input file: Input/output error"},
        {"file size limit", dir.File("in"), dir.Path(), fileSizeLimit, "Can not write output file: File too large"},
        {"full disk", dir.File("in"), dir.File("small"), [] {}, "Can not write output file: No space left on device"},
    };
    for (const auto& c : cases) {
        if (c.folder == dir.File("small") && !disk.Mounted()) {
            std::printf("skipped \"%s\": no small file system can be mounted here\n", c.what);
            continue;
        }
        const std::string output = c.folder + "/out.html";
        WriteFile(output, kOldOutput);
        const int status = Wait(Start(c.input, output, dir.File("errors"), c.prepare));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": status " << status;
        EXPECT_NE(ReadFile(dir.File("errors")).find(c.message), std::string::npos) << ReadFile(dir.File("errors"));
        EXPECT_EQ(ReadFile(output), kOldOutput) << c.what;
        EXPECT_TRUE(TemporaryFiles(c.folder).empty()) << c.what << ": left a temporary file";
    }
}

} // namespace
