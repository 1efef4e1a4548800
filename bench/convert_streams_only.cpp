// velvane-bench-convert --in-memory FILE [PATH]: the conversion alone, from
// memory to memory, without a system call, on the scan path PATH (plain,
// SSE2 or AVX2) or the one the processor chose: the best of many rounds, and
// its time per line. With --path it prints the name of the path the
// processor chose, and converts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "convert_streams.h"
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
        if (argc == 4) {
            bool known = false;
            for (ScanPath path : {ScanPath::Plain, ScanPath::Sse2, ScanPath::Avx2}) {
                if (std::strcmp(argv[3], ScanPathName(path)) != 0) continue;
                known = true;
                if (!ForceScanPath(path)) {
                    std::fprintf(stderr, "velvane-bench-convert: this processor has no %s path\n", argv[3]);
                    return 1;
                }
            }
            if (!known) {
                std::fprintf(stderr, "velvane-bench-convert: unknown path %s (plain, SSE2 or AVX2)\n", argv[3]);
                return 2;
            }
        }
        return InMemory(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "--path") == 0) {
        std::printf("%s\n", ScanPathName(ActiveScanKernels().path));
        return 0;
    }
    std::fprintf(stderr, "usage: velvane-bench-convert --in-memory FILE [PATH] | --path\n");
    return 2;
}
