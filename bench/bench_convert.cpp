// Measures the converter against the I/O floor of plain copies, in one run,
// so that the ratio holds on a busy machine. Also reports peak memory on a
// large and a small input, and converts a sparse input past 2 GiB.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hotlist_generator.h"

extern char** environ;

namespace {

constexpr std::uint64_t kLargeBytes = 220'000'000;
constexpr std::uint64_t kSmallBytes = 1'000'000;
constexpr int kRounds = 5;

struct Run {
    double seconds;
    long peakRssKiB;
};

// Runs a command to its end, its standard output sent to stdoutPath.
Run Spawn(std::vector<std::string> args, const std::string& stdoutPath = "/dev/null")
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double>(stop - start).count(), usage.ru_maxrss};
}

std::uint64_t FileSize(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void EnsureHotlist(const std::string& path, std::uint64_t bytes)
{
    if (FileSize(path) >= bytes) return;
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    GenerateHotlist(path, bytes);
}

// A hotlist past 2 GiB that costs no disk: records, a hole of NUL bytes
// (one long line starting with NUL, which is skipped), then more records.
std::string MakeSparseHotlist(const std::string& dir)
{
    const std::string path = dir + "/sparse.hotlist";
    const std::string head = "#URL\r\n\tNAME=before the hole\r\n\tURL=https://example.com/a\r\n";
    const std::string tail = "\n#URL\r\n\tNAME=after the hole\r\n\tURL=https://example.com/b\r\n";
    const off_t tailOffset = (off_t{1} << 31) + (off_t{200} << 20);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, head.data(), head.size()) != static_cast<ssize_t>(head.size()) ||
        ::pwrite(fd, tail.data(), tail.size(), tailOffset) != static_cast<ssize_t>(tail.size()) || ::close(fd) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

std::string ReadAll(const std::string& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, n);
        std::fclose(file);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvane-bench CONVERTER DATA_DIR\n");
        return 2;
    }
    const std::string converter = argv[1];
    const std::string dir = argv[2];
    ::mkdir(dir.c_str(), 0755);
    const std::string large = dir + "/large.hotlist";
    const std::string small = dir + "/small.hotlist";
    const std::string page = dir + "/large.html";
    const std::string copy = dir + "/copy.html";
    EnsureHotlist(large, kLargeBytes);
    EnsureHotlist(small, kSmallBytes);

    // Warm the page cache for both sides alike.
    Spawn({"cat", large});
    Spawn({converter, large, page});

    std::vector<double> floorTimes;
    std::vector<double> convertTimes;
    long largeRss = 0;
    for (int round = 0; round < kRounds; ++round) {
        ::unlink(copy.c_str());
        const double read = Spawn({"cat", large}).seconds;
        const double write = Spawn({"cat", page}, copy).seconds;
        floorTimes.push_back(read + write);

        ::unlink(page.c_str());
        const Run run = Spawn({converter, large, page});
        convertTimes.push_back(run.seconds);
        largeRss = std::max(largeRss, run.peakRssKiB);
    }
    long smallRss = 0;
    for (int round = 0; round < kRounds; ++round)
        smallRss = std::max(smallRss, Spawn({converter, small, dir + "/small.html"}).peakRssKiB);

    const double inputMB = static_cast<double>(FileSize(large)) / 1e6;
    const double floorTime = Median(floorTimes);
    const double convertTime = Median(convertTimes);
    const double ratio = convertTime / floorTime;
    const long rssDelta = std::labs(largeRss - smallRss);
    std::printf("input                 %.1f MB -> page %.1f MB (median of %d rounds)\n", inputMB,
                static_cast<double>(FileSize(page)) / 1e6, kRounds);
    std::printf("I/O floor (cat, cat)  %.3f s\n", floorTime);
    std::printf("conversion            %.3f s\n", convertTime);
    std::printf("ratio                 %.2f x the I/O floor (target <= 1.5)\n", ratio);
    std::printf("throughput            %.0f MB/s of input\n", inputMB / convertTime);
    std::printf("peak RSS large input  %ld KiB\n", largeRss);
    std::printf("peak RSS 1 MB input   %ld KiB\n", smallRss);
    std::printf("RSS difference        %ld KiB (target <= 1024)\n", rssDelta);

    const std::string sparse = MakeSparseHotlist(dir);
    const std::string sparsePage = dir + "/sparse.html";
    const Run sparseRun = Spawn({converter, sparse, sparsePage});
    const std::string sparseText = ReadAll(sparsePage);
    const bool bothKept = sparseText.find("before the hole") != std::string::npos &&
                          sparseText.find("after the hole") != std::string::npos;
    std::printf("sparse %.2f GiB input  %.3f s, peak RSS %ld KiB, records on both sides of 2 GiB %s\n",
                static_cast<double>(FileSize(sparse)) / (1 << 30), sparseRun.seconds, sparseRun.peakRssKiB,
                bothKept ? "kept" : "LOST");
    ::unlink(sparse.c_str());

    const bool ok = ratio <= 1.5 && rssDelta <= 1024 && bothKept;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return 0; // a measurement, not a test: the verdict above is the result
}
