// The vector kernels against the plain one, on every path this processor
// has, across alignments, ends and densities of line feeds; and the choice
// of path.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "line_feeds.h"
#include "scan_path.h"
#include "value_kernels.h"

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

struct Field {
    std::string text;
    bool whole;
};

Field Append(ScanPath path, const std::string& padded, std::size_t size, const std::string& before)
{
    // Kernels may read up to 63 bytes past the end of what they take.
    const std::string paddedBefore = before + std::string(64, 'x');
    FieldValue value;
    ValueKernelsFor(path).appendField(value, paddedBefore.data(), paddedBefore.data() + before.size());
    const bool whole = ValueKernelsFor(path).appendField(value, padded.data(), padded.data() + size);
    return {std::string(value.View()), whole};
}

TEST(ScanPaths, ValueKernelsAgreeWithThePlainOne)
{
    // Bytes to replace, CRs to drop and NULs that cut, in runs and alone, at
    // every place in and across blocks, after text already in the value.
    const std::string telling = "&<>\"\r\0";
    std::mt19937 rng(11);
    for (ScanPath path : kWidePaths) {
        if (!ScanPathAvailable(path)) continue;
        for (int round = 0; round < 5000; ++round) {
            const std::size_t size = rng() % 200;
            const unsigned density = rng() % 3 == 0 ? 0 : rng() % 40;
            std::string padded(size + 64, 'x');
            for (char& c : padded)
                c = rng() % 100 < density ? telling[rng() % telling.size()] : static_cast<char>('a' + rng() % 26);
            const std::string before = std::string(rng() % 3, 'b') + (rng() % 2 ? "&" : "");
            const Field got = Append(path, padded, size, before);
            const Field expected = Append(ScanPath::Plain, padded, size, before);
            ASSERT_EQ(got.text, expected.text) << ScanPathName(path) << " " << ::testing::PrintToString(padded.substr(0, size));
            ASSERT_EQ(got.whole, expected.whole) << ScanPathName(path);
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
