// The vector kernels against the plain ones, on every path this processor
// has, across alignments, ends and densities of the bytes they look for.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "scan_kernels.h"

namespace {

using namespace std::string_literals;

constexpr ScanPath kVectorPaths[] = {ScanPath::Sse2, ScanPath::Avx2};

std::vector<std::uint32_t> Find(const ScanKernels& kernels, const std::string& padded, std::size_t from, std::size_t to)
{
    std::vector<std::uint32_t> found(to - from + kLineFeedSlack);
    found.resize(kernels.findLineFeeds(padded.data(), from, to, found.data()));
    return found;
}

TEST(ScanPaths, LineFeedFindersAgreeWithThePlainOne)
{
    std::mt19937 rng(7);
    for (ScanPath path : kVectorPaths) {
        const ScanKernels* kernels = ScanKernelsFor(path);
        if (kernels == nullptr) {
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
            ASSERT_EQ(Find(*kernels, padded, from, to), Find(PlainScanKernels(), padded, from, to))
                << ScanPathName(path) << " from " << from << " to " << to << " of " << size;
        }
    }
}

struct Value {
    std::string text;
    bool whole;
    bool operator==(const Value&) const = default;
};

Value Append(const ScanKernels& kernels, const std::string& padded, std::size_t size, const std::string& before)
{
    // Kernels may read up to 63 bytes past the end of what they take.
    const std::string paddedBefore = before + std::string(64, 'x');
    FieldValue value;
    kernels.appendValue(value, paddedBefore.data(), paddedBefore.data() + before.size());
    const bool whole = kernels.appendValue(value, padded.data(), padded.data() + size);
    return {std::string(value.View()), whole};
}

TEST(ScanPaths, ValueKernelsAgreeWithThePlainOne)
{
    // Bytes to replace, CRs to drop and NULs that cut, in runs and alone, at
    // every place in and across blocks, after text already in the value.
    const std::string telling = "&<>\"\r\0"s;
    ASSERT_EQ(telling.size(), 6u);
    std::mt19937 rng(11);
    for (ScanPath path : kVectorPaths) {
        const ScanKernels* kernels = ScanKernelsFor(path);
        if (kernels == nullptr) continue;
        int cut = 0;
        for (int round = 0; round < 5000; ++round) {
            const std::size_t size = rng() % 200;
            const unsigned density = rng() % 3 == 0 ? 0 : rng() % 40;
            std::string padded(size + 64, 'x');
            for (char& c : padded)
                c = rng() % 100 < density ? telling[rng() % telling.size()] : static_cast<char>('a' + rng() % 26);
            const std::string before = std::string(rng() % 3, 'b') + (rng() % 2 ? "&" : "");
            const Value got = Append(*kernels, padded, size, before);
            ASSERT_EQ(got, Append(PlainScanKernels(), padded, size, before))
                << ScanPathName(path) << " " << ::testing::PrintToString(padded.substr(0, size));
            cut += got.whole ? 0 : 1;
        }
        EXPECT_GT(cut, 500) << "values cut at a NUL, on " << ScanPathName(path);
    }
}

TEST(ScanPaths, AsciiRunEndsAgreeWithThePlainOne)
{
    // Runs of every length, ended by a byte above 0x7F or by the end itself,
    // from a buffer exactly as long as the run is taken: reading past its
    // end is what the sanitizer build would catch.
    std::mt19937 rng(13);
    for (ScanPath path : kVectorPaths) {
        const ScanKernels* kernels = ScanKernelsFor(path);
        if (kernels == nullptr) continue;
        for (int round = 0; round < 3000; ++round) {
            const std::size_t size = rng() % 200;
            std::vector<unsigned char> bytes(size);
            const unsigned density = rng() % 3 == 0 ? 0 : rng() % 20;
            for (unsigned char& c : bytes) c = static_cast<unsigned char>(rng() % 100 < density ? 0x80 + rng() % 128 : rng() % 128);
            const std::size_t from = size == 0 ? 0 : rng() % (size + 1);
            const unsigned char* const begin = bytes.data() + from;
            const unsigned char* const end = bytes.data() + size;
            ASSERT_EQ(kernels->asciiRunEnd(begin, end) - begin, PlainScanKernels().asciiRunEnd(begin, end) - begin)
                << ScanPathName(path) << " from " << from << " of " << size;
            const unsigned char* expected = begin;
            while (expected != end && *expected < 0x80) ++expected;
            ASSERT_EQ(PlainScanKernels().asciiRunEnd(begin, end), expected);
        }
    }
}

} // namespace
