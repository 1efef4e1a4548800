// Measures the converter across the range of sizes, against floors run in
// the same rounds, so that the ratios hold on a busy machine. For each size,
// cut from one generated hotlist:
//   - end to end: `velvane-convert IN OUT` against the durable floor (read
//     IN, write the page's bytes to a temporary file beside OUT, fsync,
//     rename, fsync the folder);
//   - into a file: `velvane-convert IN - > OUT` against the plain floor
//     (read IN, write the page's bytes in place).
// After each curve, the conversion alone in memory, beside the least that a
// conversion a line at a time costs (velvane-bench-convert --in-memory).
// Then the peak memory of velvane-convert on 1 MB and 220 MB, and a sparse
// input past 2 GiB. Every command is started by velvane-bench-run, a small
// static parent, so that the peak memory reported is the command's own.
// `velvane-bench --generate DATA_DIR` writes the hotlists only.
#include <algorithm>
#include <fstream>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "hotlist_generator.h"
#include "hotlists_in_encodings.h"

extern char** environ;

namespace {

// The sizes of the curve, each the start of the largest.
constexpr std::uint64_t kSizes[] = {4'000, 30'000, 100'000, 300'000, 600'000, 1'000'000,
                                    3'000'000, 10'000'000, 30'000'000, 220'000'000};
constexpr std::uint64_t kLargeBytes = kSizes[std::size(kSizes) - 1];
// The sizes at which a legacy hotlist is measured against its UTF-8 twin.
constexpr std::uint64_t kLegacySizes[] = {100'000, 1'000'000, 30'000'000};
// The sizes at which bench/count-instructions counts the UTF-8 hotlist
// against its ASCII twin.
constexpr std::uint64_t kAsciiTwinSizes[] = {3'000'000, 30'000'000};
constexpr std::uint64_t kMediumBytes = 1'000'000;
constexpr int kMemoryRounds = 11;

// More rounds where one is quick and its time noisier.
int RoundsFor(std::uint64_t bytes)
{
    return bytes >= 100'000'000 ? 9 : bytes >= 10'000'000 ? 15 : 31;
}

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

void EnsureHotlist(const std::string& path, std::uint64_t bytes,
                   std::uint64_t (*generate)(const std::string&, std::uint64_t, std::uint32_t))
{
    // The generators stop within a record (or a long remark) of the size asked for.
    const std::uint64_t size = FileSize(path);
    if (size >= bytes && size < bytes + 64 * 1024) return;
    std::printf("generating %s ...\n", path.c_str());
    std::fflush(stdout);
    generate(path, bytes, 1);
}

// A steady load of one core beside the benchmark, ended with it, even if it
// is killed: stress-ng --cpu 1.
pid_t StartBusyCore()
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("stress-ng", "stress-ng", "--cpu", "1", "--quiet", static_cast<char*>(nullptr));
        std::perror("stress-ng");
        ::_exit(127);
    }
    return pid;
}

// The first bytes of the largest hotlist, so that every size holds the same
// kind of records.
void EnsureCut(const std::string& from, const std::string& path, std::uint64_t bytes)
{
    if (FileSize(path) == bytes) return;
    std::FILE* in = std::fopen(from.c_str(), "rb");
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (in == nullptr || out == nullptr) {
        std::fprintf(stderr, "cannot cut %s\n", path.c_str());
        std::exit(1);
    }
    static char chunk[1 << 16];
    for (std::uint64_t left = bytes; left > 0;) {
        const std::size_t n = std::fread(chunk, 1, left < sizeof chunk ? static_cast<std::size_t>(left) : sizeof chunk, in);
        if (n == 0 || std::fwrite(chunk, 1, n, out) != n) std::exit(1);
        left -= n;
    }
    std::fclose(in);
    if (std::fclose(out) != 0) std::exit(1);
}

std::string SizeName(std::uint64_t bytes)
{
    char name[32];
    if (bytes >= 1'000'000) std::snprintf(name, sizeof name, "%llu MB", static_cast<unsigned long long>(bytes / 1'000'000));
    else std::snprintf(name, sizeof name, "%llu KB", static_cast<unsigned long long>(bytes / 1'000));
    return name;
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

// The first three numbers of /proc/loadavg.
std::string LoadAverage()
{
    const std::string load = ReadAll("/proc/loadavg");
    return load.substr(0, load.find(' ', load.find(' ', load.find(' ') + 1) + 1));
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

// The same hotlist of Japanese names of about bytes: as UTF-8, as Shift_JIS
// (a legacy hotlist and its twin that needs no decoding), and as ASCII, each
// name replaced by as many letters as it has bytes, so that the ASCII twin
// has the same size and lines and shows what the bytes above 0x7F cost.
struct Twins {
    std::string utf8;
    std::string legacy;
    std::string ascii;
};

std::string JapaneseHotlist(const std::vector<std::string>& names, std::uint64_t bytes)
{
    std::string text = "Bookmarks\r\n\r\n";
    for (std::uint64_t i = 0; text.size() < bytes; ++i) {
        const std::string& name = names[i % names.size()];
        const std::string n = std::to_string(i);
        if (i % 40 == 0) text += "#FOLDER\r\n\tID=" + n + "\r\n\tNAME=" + names[(i / 40) % names.size()] + "\r\n\r\n";
        text += "#URL\r\n\tID=" + n + "\r\n\tNAME=" + name + " " + n + "\r\n\tURL=https://example.jp/" + n +
                "?q=" + name + "\r\n\tCREATED=1700000000\r\n\r\n";
        if (i % 40 == 39) text += "-\r\n\r\n";
    }
    return text;
}

Twins EnsureTwins(const std::string& dir, std::uint64_t bytes)
{
    const std::string stem = dir + "/japanese-" + std::to_string(bytes);
    const Twins twins{stem + ".utf8.hotlist", stem + ".shift_jis.hotlist", stem + ".ascii.hotlist"};
    if (FileSize(twins.utf8) >= bytes && FileSize(twins.legacy) > 0 && FileSize(twins.ascii) == FileSize(twins.utf8))
        return twins;
    std::printf("generating %s and its Shift_JIS and ASCII twins ...\n", twins.utf8.c_str());
    std::fflush(stdout);
    const std::vector<std::string>& names = encoded::Languages().front().names;
    std::vector<std::string> letters;
    for (const std::string& name : names) {
        std::string word;
        for (std::size_t i = 0; i < name.size(); ++i) word += static_cast<char>('a' + (letters.size() * 7 + i) % 26);
        letters.push_back(word);
    }
    const std::string text = JapaneseHotlist(names, bytes);
    std::ofstream(twins.utf8, std::ios::binary) << text;
    std::ofstream(twins.legacy, std::ios::binary) << encoded::Encode(text, Encoding::ShiftJis);
    std::ofstream(twins.ascii, std::ios::binary) << JapaneseHotlist(letters, bytes);
    return twins;
}

// One generated hotlist of the curve: its largest file, named by its kind.
struct Hotlist {
    const char* title;
    std::string large;
    std::string cutPrefix;
};

struct Worst {
    double durable = 0;
    double plain = 0;
    double bound = 0; // the conversion in memory against its listing bound
};

// The curve of one hotlist: every size, end to end and into a file, each
// against its floor in the same rounds.
Worst Curve(const std::string& converter, const std::string& floors, const std::string& dir, const Hotlist& hotlist,
            const std::string& out)
{
    std::printf("\n%s\n", hotlist.title);
    std::printf("%8s  %s\n", "", "end to end: velvane-convert IN OUT      into a file: velvane-convert IN - > OUT");
    std::printf("%8s  %10s %10s %6s    %10s %10s %6s  %6s\n", "size", "durable", "convert", "ratio", "plain",
                "convert", "ratio", "rounds");
    const std::string floorOut = dir + "/floor.html";
    Worst worst;
    Series largeInPlace;
    for (const std::uint64_t bytes : kSizes) {
        const std::string input = bytes == kLargeBytes ? hotlist.large : hotlist.cutPrefix + std::to_string(bytes) + ".hotlist";
        if (bytes != kLargeBytes) EnsureCut(hotlist.large, input, bytes);
        // Warms the page cache for every side alike, and gives the page's size.
        Measure({converter, input, out});
        const std::string pageBytes = std::to_string(FileSize(out));

        Series durableFloor;
        Series endToEnd;
        Series plainFloor;
        Series inPlace;
        const int rounds = RoundsFor(bytes);
        for (int round = 0; round < rounds; ++round) {
            // Each round starts with nothing waiting to be written back.
            ::sync();
            durableFloor.Add(Measure({floors, "durable", input, floorOut, pageBytes}));
            endToEnd.Add(Measure({converter, input, out}));
            plainFloor.Add(Measure({floors, "plain", input, floorOut, pageBytes}));
            inPlace.Add(Measure({converter, input, "-"}, out));
        }
        const double durableRatio = endToEnd.Seconds() / durableFloor.Seconds();
        const double plainRatio = inPlace.Seconds() / plainFloor.Seconds();
        worst.durable = std::max(worst.durable, durableRatio);
        worst.plain = std::max(worst.plain, plainRatio);
        std::printf("%8s  %7.2f ms %7.2f ms %5.2fx    %7.2f ms %7.2f ms %5.2fx  %6d\n", SizeName(bytes).c_str(),
                    durableFloor.Seconds() * 1e3, endToEnd.Seconds() * 1e3, durableRatio, plainFloor.Seconds() * 1e3,
                    inPlace.Seconds() * 1e3, plainRatio, rounds);
        std::fflush(stdout);
        if (bytes == kLargeBytes) largeInPlace = inPlace;
    }
    ::unlink(floorOut.c_str());
    std::printf("(medians of interleaved rounds; ratios to the floors of the same rounds)\n");
    const std::uint64_t lines = CountLines(hotlist.large);
    std::printf("converter's own time on %s: %.1f ns per line, %.1f bytes per line (user time, into a file)\n",
                SizeName(kLargeBytes).c_str(), largeInPlace.User() * 1e9 / static_cast<double>(lines),
                static_cast<double>(FileSize(hotlist.large)) / static_cast<double>(lines));
    // The same in memory, beside the least that any conversion a line at a
    // time costs: what is left between the two is the conversion's own.
    const std::string inMemory =
        Output({benchDir + "/velvane-bench-convert", "--in-memory", hotlist.cutPrefix + "30000000.hotlist"});
    std::printf("in memory, on the 30 MB cut:\n%s", inMemory.c_str());
    const std::size_t at = inMemory.find("the listing bound: ");
    if (at != std::string::npos) worst.bound = std::atof(inMemory.c_str() + at + std::strlen("the listing bound: "));
    return worst;
}

std::string ExecutableDir()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    std::string self(path, static_cast<std::size_t>(n));
    return self.substr(0, self.rfind('/'));
}

// With --generate, writes every hotlist that the benchmark and
// bench/count-instructions read, where it is missing, and measures nothing.
void GenerateAll(const std::string& dir, const std::string& large, const std::string& shortLines)
{
    for (const auto& [from, prefix] : {std::pair{large, dir + "/cut-"}, std::pair{shortLines, dir + "/short-cut-"}}) {
        for (const std::uint64_t bytes : kSizes)
            if (bytes != kLargeBytes) EnsureCut(from, prefix + std::to_string(bytes) + ".hotlist", bytes);
    }
    for (const std::uint64_t bytes : kLegacySizes) EnsureTwins(dir, bytes);
    for (const std::uint64_t bytes : kAsciiTwinSizes) EnsureTwins(dir, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    const bool busy = argc == 4 && std::strcmp(argv[1], "--busy") == 0;
    const bool generate = argc == 3 && std::strcmp(argv[1], "--generate") == 0;
    if (argc != 3 && !busy) {
        std::fprintf(stderr, "usage: velvane-bench [--busy] CONVERTER DATA_DIR | --generate DATA_DIR\n");
        return 2;
    }
    benchDir = ExecutableDir();
    const std::string converter = argv[argc - 2];
    const std::string floors = benchDir + "/velvane-bench-copy";
    const std::string dir = argv[argc - 1];
    ::mkdir(dir.c_str(), 0755);
    const std::string large = dir + "/large.hotlist";
    const std::string shortLines = dir + "/short-lines.hotlist";
    EnsureHotlist(large, kLargeBytes, GenerateHotlist);
    EnsureHotlist(shortLines, kLargeBytes, GenerateShortLineHotlist);
    if (generate) {
        GenerateAll(dir, large, shortLines);
        return 0;
    }
    const Hotlist hotlists[] = {
        {"records in nested folders, CR LF lines, extra fields, about a third of the values escaped", large, dir + "/cut-"},
        {"LF lines, two in seven a name or a URL, half of those escaped, a long remark every 200 links", shortLines,
         dir + "/short-cut-"},
    };

    const std::string path = Output({benchDir + "/velvane-bench-convert", "--path"});
    std::printf("scan path: %s", path.c_str());
    std::printf("%ld processors online; load average at the start: %s\n", sysconf(_SC_NPROCESSORS_ONLN),
                LoadAverage().c_str());
    pid_t busyCore = 0;
    if (busy) {
        busyCore = StartBusyCore();
        std::printf("busy: stress-ng --cpu 1 runs beside every measurement\n");
    }

    double worstDurable = 0;
    double worstPlain = 0;
    double worstBound = 0;
    const std::string out = dir + "/out.html";
    for (const Hotlist& hotlist : hotlists) {
        const Worst worst = Curve(converter, floors, dir, hotlist, out);
        worstDurable = std::max(worstDurable, worst.durable);
        worstPlain = std::max(worstPlain, worst.plain);
        worstBound = std::max(worstBound, worst.bound);
    }

    // Peak memory: the converter's own, from the small parent, the highest
    // of rounds that alternate two sizes.
    const std::string medium = dir + "/cut-" + std::to_string(kMediumBytes) + ".hotlist";
    Series mediumMemory;
    Series largeMemory;
    for (int round = 0; round < kMemoryRounds; ++round) {
        mediumMemory.Add(MeasureMemory({converter, medium, out}));
        largeMemory.Add(MeasureMemory({converter, large, out}));
    }
    const long largePeak = largeMemory.PeakKiB();
    const long mediumPeak = mediumMemory.PeakKiB();
    const long growth = largePeak - mediumPeak;
    std::printf("\npeak memory of velvane-convert: %ld KiB on %s, %ld KiB on %s, growth %ld KiB (target <= 256)\n",
                mediumPeak, SizeName(kMediumBytes).c_str(), largePeak, SizeName(kLargeBytes).c_str(), growth);
    std::printf("(sampled exact counts of resident pages, the highest of %d rounds)\n", kMemoryRounds);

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

    // A legacy hotlist against its UTF-8 twin, into a file: what decoding costs.
    std::printf("\n%8s  %s\n", "", "legacy: velvane-convert IN - > OUT, the same hotlist in UTF-8 and in Shift_JIS");
    std::printf("%8s  %10s %10s %6s  %6s\n", "size", "UTF-8", "Shift_JIS", "ratio", "rounds");
    double worstLegacy = 0;
    for (const std::uint64_t bytes : kLegacySizes) {
        const Twins twins = EnsureTwins(dir, bytes);
        Measure({converter, twins.legacy, "-"}, out);
        Series plain;
        Series decoded;
        const int rounds = RoundsFor(bytes);
        for (int round = 0; round < rounds; ++round) {
            plain.Add(Measure({converter, twins.utf8, "-"}, out));
            decoded.Add(Measure({converter, twins.legacy, "-"}, out));
        }
        const double ratio = decoded.Seconds() / plain.Seconds();
        worstLegacy = std::max(worstLegacy, ratio);
        std::printf("%8s  %7.2f ms %7.2f ms %5.2fx  %6d\n", SizeName(bytes).c_str(), plain.Seconds() * 1e3,
                    decoded.Seconds() * 1e3, ratio, rounds);
        std::fflush(stdout);
    }
    Series smallLegacy;
    Series largeLegacy;
    for (int round = 0; round < kMemoryRounds; ++round) {
        smallLegacy.Add(MeasureMemory({converter, EnsureTwins(dir, kLegacySizes[1]).legacy, out}));
        largeLegacy.Add(MeasureMemory({converter, EnsureTwins(dir, kLegacySizes[std::size(kLegacySizes) - 1]).legacy, out}));
    }
    const long legacyGrowth = largeLegacy.PeakKiB() - smallLegacy.PeakKiB();
    std::printf("peak memory on Shift_JIS: %ld KiB on %s, %ld KiB on %s, growth %ld KiB (target <= 256)\n",
                smallLegacy.PeakKiB(), SizeName(kLegacySizes[1]).c_str(), largeLegacy.PeakKiB(),
                SizeName(kLegacySizes[std::size(kLegacySizes) - 1]).c_str(), legacyGrowth);

    std::printf("\nload average at the end: %s%s\n", LoadAverage().c_str(), busy ? " (stress-ng still running)" : "");
    if (busyCore > 0) {
        ::kill(busyCore, SIGTERM);
        ::waitpid(busyCore, nullptr, 0);
    }
    // The curves end to end and into a file are for comparing one build
    // with another, not a target: on two processors the reads, writes and
    // start-up around the conversion alone take as long as the floors
    // (docs/benchmarks.md).
    std::printf("worst end to end %.2fx the durable floor; worst into a file %.2fx the plain floor (no target: "
                "compare builds)\n",
                worstDurable, worstPlain);
    std::printf("worst in memory %.2fx the listing bound (target <= 2.0); memory growth %ld KiB (target <= 256); "
                "worst legacy %.2fx its UTF-8 twin (target <= 1.5), legacy memory growth %ld KiB (target <= 256)\n",
                worstBound, growth, worstLegacy, legacyGrowth);
    const bool ok = worstBound > 0 && worstBound <= 2.0 && growth <= 256 && bothKept && worstLegacy <= 1.5 &&
                    legacyGrowth <= 256;
    std::printf("%s\n", ok ? "all targets met" : "TARGET MISSED");
    return 0; // a measurement, not a test: the verdict above is the result
}
