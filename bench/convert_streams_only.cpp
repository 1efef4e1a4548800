// velvane-bench-convert --in-memory FILE [PATH]: the conversion alone, from
// memory to memory, without a system call, on the scan path PATH (plain,
// SSE2 or AVX2) or the one the processor chose: the best of many rounds, and
// its time per line. Then, on the same path, the least that any conversion
// of a line at a time costs: listing the line feeds as the converter lists
// them and looking at each line's first two bytes, with nothing converted.
// Then, for information, what handing the input to the reader costs alone:
// the source copying it into the reader's blocks, which every conversion
// pays and the listing bound does not.
// With --path it prints the name of the path the processor chose, and
// converts nothing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "block_size.h"
#include "convert_streams.h"
#include "hotlist_reader.h"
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

// The best of many rounds of run, in seconds.
template <typename Run>
double Best(Run run, int& rounds)
{
    double best = 1e9;
    rounds = 0;
    for (double spent = 0; rounds < 5 || (spent < 2 && rounds < 1000); ++rounds) {
        const auto start = std::chrono::steady_clock::now();
        if (!run()) return 0;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        spent += seconds;
    }
    return best;
}

// Lists the line feeds of input a window at a time, as the reader does, and
// looks at the first two bytes of each line; returns how many lines those
// bytes would send on to be read, so that the work cannot be left out.
std::size_t ListLines(const ScanKernels& kernels, const std::string& input, std::uint32_t* feeds)
{
    const char* const base = input.data();
    const std::size_t size = input.size() - kInputBlockPadding;
    std::size_t worth = 0;
    std::size_t start = 0;
    for (std::size_t from = 0; from < size; from += HotlistReader::kWindow) {
        const std::size_t count = kernels.findLineFeeds(base, from, std::min(size, from + HotlistReader::kWindow), feeds);
        for (std::size_t i = 0; i < count; ++i) {
            const auto first = static_cast<unsigned char>(base[start]);
            const auto second = static_cast<unsigned char>(base[start + 1]);
            worth += kWorthAHead.first[first] || kWorthAHead.second[second];
            start = feeds[i] + 1;
        }
    }
    return worth;
}

int InMemory(const char* path)
{
    std::string input;
    if (std::FILE* file = std::fopen(path, "rb")) {
        char chunk[1 << 16];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) input.append(chunk, n);
        std::fclose(file);
    }
    const auto lines = static_cast<double>(std::count(input.begin(), input.end(), '\n') + 1);
    int rounds = 0;
    const double best = Best(
        [&] {
            MemorySource source(input);
            CountingSink sink;
            return ConvertStreams(source, sink) == ConvertResult::Ok;
        },
        rounds);
    if (best == 0) return 1;
    const ScanKernels& kernels = ActiveScanKernels();
    std::printf("%s: %ld lines, best of %d rounds %.6f s, %.2f ns per line\n", ScanPathName(kernels.path),
                static_cast<long>(lines), rounds, best, best * 1e9 / lines);

    // The kernels may read past the end of what they list, as into a
    // block's padding.
    input.append(kInputBlockPadding, '\0');
    std::vector<std::uint32_t> feeds(HotlistReader::kWindow + kLineFeedSlack);
    std::size_t worth = 0;
    const double listing = Best(
        [&] {
            worth += ListLines(kernels, input, feeds.data());
            return true;
        },
        rounds);
    std::printf("%s: listing the line feeds and looking at each line's first two bytes alone: %.2f ns per line "
                "(%zu lines worth a look)\n",
                ScanPathName(kernels.path), listing * 1e9 / lines, worth / static_cast<std::size_t>(rounds));
    std::printf("%s: the conversion against the listing bound: %.2fx (target <= 2.0)\n", ScanPathName(kernels.path), best / listing);

    const std::string_view bytes(input.data(), input.size() - kInputBlockPadding);
    const std::size_t blockSize = BlockSizeFor(bytes.size());
    const std::unique_ptr<char[]> block = NewInputBlock(blockSize);
    // The copy is the source's own, out of sight of the compiler: it stays.
    const double copying = Best(
        [&] {
            MemorySource source(bytes);
            while (source.ReadSome(block.get(), blockSize) > 0) {
            }
            return true;
        },
        rounds);
    std::printf("%s: copying the input into the reader's blocks alone: %.2f ns per line; the conversion against "
                "the listing bound and that copy: %.2fx (for information)\n",
                ScanPathName(kernels.path), copying * 1e9 / lines, best / (listing + copying));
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
