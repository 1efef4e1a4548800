// The vector kernels against the plain one, on every path this processor
// has, across alignments, ends and densities of line feeds; and the choice
// of path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_feeds.h"
#include "scan_path.h"

namespace {

constexpr ScanPath kWidePaths[] = {ScanPath::Sse2, ScanPath::Avx2, ScanPath::Avx512};

std::vector<std::uint32_t> Find(ScanPath path, const std::string& padded, std::size_t from, std::size_t to)
{
    std::vector<std::uint32_t> found(to - from + kLineFeedSlack);
    found.resize(LineFeedFinderFor(path)(padded.data(), from, to, found.data()));
    return found;
}

TEST(ScanPaths, LineFeedFindersAgreeWithThePlainOne)
{
    std::mt19937 rng(7);
    for (ScanPath path : kWidePaths) {
        if (!ScanPathAvailable(path)) {
            std::printf("skipping %s: not on this processor\n", ScanPathName(path));
            continue;
        }
        for (int round = 0; round < 3000; ++round) {
            const std::size_t size = rng() % 300;
            // From no line feeds to nothing but line feeds, so that blocks
            // with more than a few take their longer road too.
            const unsigned density = rng() % 5 == 0 ? 100 : rng() % 60;
            std::string padded(size + 64, 'x');
            for (char& c : padded) c = rng() % 100 < density ? '\n' : static_cast<char>(rng() % 256);
            const std::size_t from = size == 0 ? 0 : rng() % (size + 1);
            const std::size_t to = from + (size == from ? 0 : rng() % (size - from + 1));
            ASSERT_EQ(Find(path, padded, from, to), Find(ScanPath::Plain, padded, from, to))
                << ScanPathName(path) << " from " << from << " to " << to << " of " << size;
        }
    }
}

TEST(ScanPaths, TheWidestAvailablePathIsChosen)
{
    const ScanPath chosen = ActiveScanPath();
    EXPECT_TRUE(ScanPathAvailable(chosen));
    EXPECT_TRUE(ScanPathAvailable(ScanPath::Plain));
    if (chosen != ScanPath::Avx512) {
        EXPECT_FALSE(ScanPathAvailable(static_cast<ScanPath>(static_cast<int>(chosen) + 1)));
    }
    std::printf("this processor takes the %s path\n", ScanPathName(chosen));
}

} // namespace
