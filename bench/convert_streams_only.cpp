// velvane-bench-convert INPUT OUTPUT: the conversion alone, without the steps
// that make the page durable (temporary file, fsync, rename). OUTPUT is
// created or truncated and written in place. With --path it prints the name
// of the vector instruction path the scans chose, and converts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "convert_streams.h"
#include "fd_streams.h"
#include "memory_streams.h"
#include "scan_kernels.h"

namespace {

class CountingSink final : public ByteSink {
public:
    bool Write(const char*, std::size_t count) override
    {
        bytes += count;
        return true;
    }
    std::size_t bytes = 0;
};

int InMemory(const char* path)
{
    std::string input;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) input.append(chunk, n);
        std::fclose(file);
    }
    const auto lines = std::count(input.begin(), input.end(), '\n') + 1;
    double best = 1e9;
    int rounds = 0;
    for (double spent = 0; rounds < 5 || (spent < 2 && rounds < 1000); ++rounds) {
        MemorySource source(input);
        CountingSink sink;
        const auto start = std::chrono::steady_clock::now();
        if (ConvertStreams(source, sink) != ConvertResult::Ok) return 1;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
    }
    std::printf("%s: %ld lines, best of %d rounds %.6f s, %.2f ns per line\n", ScanPathName(ActiveScanKernels().path),
                static_cast<long>(lines), rounds, best, best * 1e9 / static_cast<double>(lines));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--in-memory") == 0) {
        // The scan path may be forced here, to compare them.
        for (ScanPath path : {ScanPath::Plain, ScanPath::Sse2, ScanPath::Avx2})
            if (argc == 4 && std::strcmp(argv[3], ScanPathName(path)) == 0 && !ForceScanPath(path)) return 1;
        return InMemory(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--path") == 0) {
        std::printf("%s\n", ScanPathName(ActiveScanKernels().path));
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvane-bench-convert INPUT OUTPUT | --path\n");
        return 2;
    }
    const int input = ::open(argv[1], O_RDONLY | O_CLOEXEC);
    const int output = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (input < 0 || output < 0) {
        std::perror("velvane-bench-convert");
        return 1;
    }
    FdSource source(input);
    FdSink sink(output);
    const ConvertResult result = ConvertStreams(source, sink);
    if (result != ConvertResult::Ok || ::close(output) != 0) {
        std::fprintf(stderr, "velvane-bench-convert: %s\n", ConvertResultMessage(result));
        return 1;
    }
    ::close(input);
    return 0;
}
