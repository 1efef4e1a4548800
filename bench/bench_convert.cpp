// Measures the converter against baselines run in the same rounds, so that
// the ratios hold on a busy machine:
//   - 220 MB: the cat floor (cat reading the input, cat writing a copy of the
//     page), a read()/write() loop of our own doing the same I/O, the
//     conversion without the steps that make the page durable, and
//     velvane-convert itself;
//   - 100 KB, end to end: velvane-convert against a durable copy of the same
//     input and against `cat in > out`;
//   - peak memory of velvane-convert on 1 MB and 220 MB;
//   - a sparse input past 2 GiB.
// Every command is started by velvane-bench-run, a small static parent, so
// that the peak memory reported is the command's own.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hotlist_generator.h"

extern char** environ;

namespace {

constexpr std::uint64_t kLargeBytes = 220'000'000;
constexpr std::uint64_t kMediumBytes = 1'000'000;
constexpr std::uint64_t kSmallBytes = 100'000;
constexpr int kLargeRounds = 11;
constexpr int kSmallRounds = 41;
constexpr int kMemoryRounds = 11;

struct Run {
    double seconds = 0;
    long peakKiB = 0;
    double user = 0;
    double system = 0;
};

std::string benchDir;

std::string Output(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string text;
    char chunk[256];
    ssize_t n;
    while ((n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", args.size() > 2 ? args[2].c_str() : argv[0]);
        std::exit(1);
    }
    return text;
}

Run Parse(const std::string& text)
{
    Run run;
    if (std::sscanf(text.c_str(), "%lf %ld %lf %lf", &run.seconds, &run.peakKiB, &run.user, &run.system) != 4) {
        std::fprintf(stderr, "unexpected measurement: %s\n", text.c_str());
        std::exit(1);
    }
    return run;
}

// Runs a command from the small parent, its standard output sent to stdoutPath.
Run Measure(std::vector<std::string> command, const std::string& stdoutPath = "/dev/null")
{
    command.insert(command.begin(), {benchDir + "/velvane-bench-run", stdoutPath});
    return Parse(Output(command));
}

// The same with the peak sampled from the exact count of resident pages, for
// memory: the kernel's own peak, counted per processor in batches, can be
// off by some hundreds of KiB for a process of two threads.
Run MeasureMemory(std::vector<std::string> command)
{
    command.insert(command.begin(), {benchDir + "/velvane-bench-run", "--sample", "/dev/null"});
    return Parse(Output(command));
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

// The runs of one command across the rounds.
struct Series {
    std::vector<Run> runs;
    void Add(const Run& run) { runs.push_back(run); }
    double Seconds() const { return Pick(&Run::seconds); }
    double Cpu() const
    {
        std::vector<double> values;
        for (const Run& run : runs) values.push_back(run.user + run.system);
        return Median(values);
    }
    double User() const { return Pick(&Run::user); }
    long PeakKiB() const
    {
        long peak = 0;
        for (const Run& run : runs) peak = std::max(peak, run.peakKiB);
        return peak;
    }

private:
    double Pick(double Run::*field) const
    {
        std::vector<double> values;
        for (const Run& run : runs) values.push_back(run.*field);
        return Median(values);
    }
};

void EnsureHotlist(const std::string& path, std::uint64_t bytes)
{
    // The generator stops within a record of the size asked for.
    const std::uint64_t size = FileSize(path);
    if (size >= bytes && size < bytes + 4096) return;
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

std::uint64_t CountLines(const std::string& path)
{
    std::uint64_t lines = 0;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        static char chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            lines += static_cast<std::uint64_t>(std::count(chunk, chunk + n, '\n'));
        std::fclose(file);
    }
    return lines;
}

std::string ExecutableDir()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvane-bench CONVERTER DATA_DIR\n");
        return 2;
    }
    benchDir = ExecutableDir();
    const std::string converter = argv[1];
    const std::string streamsOnly = benchDir + "/velvane-bench-convert";
    const std::string copier = benchDir + "/velvane-bench-copy";
    const std::string dir = argv[2];
    ::mkdir(dir.c_str(), 0755);
    const std::string large = dir + "/large.hotlist";
    const std::string medium = dir + "/medium.hotlist";
    const std::string small = dir + "/small.hotlist";
    EnsureHotlist(large, kLargeBytes);
    EnsureHotlist(medium, kMediumBytes);
    EnsureHotlist(small, kSmallBytes);
    const std::string page = dir + "/large.html";
    const std::string scratch = dir + "/scratch.html";

    const std::string path = Output({streamsOnly, "--path"});
    std::printf("scan path: %s", path.c_str());
    const std::string load = ReadAll("/proc/loadavg");
    std::printf("%ld processors online; load average at the start: %s\n", sysconf(_SC_NPROCESSORS_ONLN),
                load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1)).c_str());

    // Warm the page cache for every side alike, and make the page once.
    Measure({"cat", large});
    Measure({converter, large, page});
    const std::uint64_t pageBytes = FileSize(page);
    const std::uint64_t lines = CountLines(large);

    Series catFloor;
    Series loopFloor;
    Series fast;
    Series durable;
    for (int round = 0; round < kLargeRounds; ++round) {
        // Each round starts with nothing waiting to be written back.
        ::sync();
        ::unlink(scratch.c_str());
        const Run read = Measure({"cat", large});
        const Run write = Measure({"cat", page}, scratch);
        catFloor.Add({read.seconds + write.seconds, 0, read.user + write.user, read.system + write.system});
        ::unlink(scratch.c_str());
        loopFloor.Add(Measure({copier, "stream", large, scratch, std::to_string(pageBytes)}));
        ::unlink(scratch.c_str());
        fast.Add(Measure({streamsOnly, large, scratch}));
        durable.Add(Measure({converter, large, page}));
    }
    ::unlink(scratch.c_str());

    const double inputMB = static_cast<double>(FileSize(large)) / 1e6;
    const double cat = catFloor.Seconds();
    const double loop = loopFloor.Seconds();
    const auto row = [&](const char* name, const Series& series, bool ratios) {
        std::printf("%-34s %7.3f s  cpu %6.3f s  %5.0f MB/s", name, series.Seconds(), series.Cpu(),
                    inputMB / series.Seconds());
        if (ratios) std::printf("  %5.2fx cat  %5.2fx loop", series.Seconds() / cat, series.Seconds() / loop);
        std::printf("\n");
    };
    std::printf("\n%.1f MB hotlist, %llu lines -> %.1f MB page; medians of %d interleaved rounds\n", inputMB,
                static_cast<unsigned long long>(lines), static_cast<double>(pageBytes) / 1e6, kLargeRounds);
    row("cat floor (cat in, cat page > copy)", catFloor, false);
    row("read/write loop floor", loopFloor, true);
    row("conversion, no fsync or rename", fast, true);
    row("velvane-convert (durable)", durable, true);
    std::printf("converter's own time  %.1f ns per line (user time of the run without fsync)\n",
                fast.User() * 1e9 / static_cast<double>(lines));

    // Small files: starting the program is most of the cost.
    Series convertSmall;
    Series copySmall;
    Series catSmall;
    const std::string smallPage = dir + "/small.html";
    const std::string smallCopy = dir + "/small.copy";
    const std::string smallCat = dir + "/small.cat";
    Measure({converter, small, smallPage});
    for (int round = 0; round < kSmallRounds; ++round) {
        convertSmall.Add(Measure({converter, small, smallPage}));
        copySmall.Add(Measure({copier, "durable", small, smallCopy}));
        catSmall.Add(Measure({"cat", small}, smallCat));
    }
    const double smallRatio = convertSmall.Seconds() / copySmall.Seconds();
    std::printf("\n%.0f KB hotlist end to end, medians of %d interleaved rounds\n",
                static_cast<double>(FileSize(small)) / 1e3, kSmallRounds);
    std::printf("velvane-convert                    %7.2f ms  %5.2fx the durable copy\n",
                convertSmall.Seconds() * 1e3, smallRatio);
    std::printf("durable copy (temp, fsync, rename) %7.2f ms\n", copySmall.Seconds() * 1e3);
    std::printf("cat in > out                       %7.2f ms\n", catSmall.Seconds() * 1e3);

    // Peak memory: the converter's own, from the small parent, the highest
    // of rounds that alternate the two inputs.
    Series mediumMemory;
    Series largeMemory;
    for (int round = 0; round < kMemoryRounds; ++round) {
        mediumMemory.Add(MeasureMemory({converter, medium, dir + "/medium.html"}));
        largeMemory.Add(MeasureMemory({converter, large, page}));
    }
    const long largePeak = largeMemory.PeakKiB();
    const long mediumPeak = mediumMemory.PeakKiB();
    const long growth = largePeak - mediumPeak;
    std::printf("\npeak memory of velvane-convert: %ld KiB on 1 MB, %ld KiB on 220 MB, growth %ld KiB "
                "(target <= 256)\n",
                mediumPeak, largePeak, growth);
    std::printf("(sampled exact counts, the highest of %d rounds; the kernel's own count gave %ld KiB on 220 MB)\n",
                kMemoryRounds, durable.PeakKiB());
    std::printf("(the measuring parent itself: cat peaks at %ld KiB)\n", catSmall.PeakKiB());

    const std::string sparse = MakeSparseHotlist(dir);
    const std::string sparsePage = dir + "/sparse.html";
    const Run sparseRun = Measure({converter, sparse, sparsePage});
    const std::string sparseText = ReadAll(sparsePage);
    const bool bothKept = sparseText.find("before the hole") != std::string::npos &&
                          sparseText.find("after the hole") != std::string::npos;
    std::printf("\nsparse %.2f GiB input  %.3f s, peak %ld KiB, records on both sides of 2 GiB %s\n",
                static_cast<double>(FileSize(sparse)) / (1 << 30), sparseRun.seconds, sparseRun.peakKiB,
                bothKept ? "kept" : "LOST");
    ::unlink(sparse.c_str());

    const double fastRatio = fast.Seconds() / cat;
    std::printf("\nconversion without fsync %.2fx the cat floor (target <= 1.5); 100 KB end to end %.2fx the "
                "durable copy (target <= 1.2); memory growth %ld KiB (target <= 256)\n",
                fastRatio, smallRatio, growth);
    const bool ok = fastRatio <= 1.5 && smallRatio <= 1.2 && growth <= 256 && bothKept;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return 0; // a measurement, not a test: the verdict above is the result
}
