// The vector kernels against the plain ones, on every path this processor
// has, across alignments, ends and densities of the bytes they look for.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "scan_kernels.h"

namespace {

using namespace std::string_literals;

// Each test runs once for each vector path, and says it is skipped where
// this processor lacks the path.
class ScanPaths : public ::testing::TestWithParam<ScanPath> {
protected:
    void SetUp() override
    {
        kernels_ = ScanKernelsFor(GetParam());
        if (kernels_ == nullptr) GTEST_SKIP() << ScanPathName(GetParam()) << " is not on this processor";
    }

    const ScanKernels& Kernels() const { return *kernels_; }
    const char* Path() const { return ScanPathName(GetParam()); }

private:
    const ScanKernels* kernels_ = nullptr;
};

std::vector<std::uint32_t> Find(const ScanKernels& kernels, const std::string& padded, std::size_t from, std::size_t to)
{
    std::vector<std::uint32_t> found(to - from + kLineFeedSlack);
    found.resize(kernels.findLineFeeds(padded.data(), from, to, found.data()));
    return found;
}

TEST_P(ScanPaths, LineFeedFindersAgreeWithThePlainOne)
{
    std::mt19937 rng(7);
    const ScanKernels* const kernels = &Kernels();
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
            << Path() << " from " << from << " to " << to << " of " << size;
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

TEST_P(ScanPaths, ValueKernelsAgreeWithThePlainOne)
{
    // Bytes to replace, CRs to drop and NULs that cut, in runs and alone, at
    // every place in and across blocks, after text already in the value.
    const std::string telling = "&<>\"\r\0"s;
    ASSERT_EQ(telling.size(), 6u);
    std::mt19937 rng(11);
    const ScanKernels* const kernels = &Kernels();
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
            << Path() << " " << ::testing::PrintToString(padded.substr(0, size));
        cut += got.whole ? 0 : 1;
    }
    EXPECT_GT(cut, 500) << "values cut at a NUL, on " << Path();
}

TEST_P(ScanPaths, AsciiRunEndsAgreeWithThePlainOne)
{
    // Runs of every length, ended by a byte above 0x7F or by the end itself,
    // from a buffer exactly as long as the run is taken: reading past its
    // end is what the sanitizer build would catch.
    std::mt19937 rng(13);
    const ScanKernels* const kernels = &Kernels();
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = rng() % 200;
        std::vector<unsigned char> bytes(size);
        const unsigned density = rng() % 3 == 0 ? 0 : rng() % 20;
        for (unsigned char& c : bytes) c = static_cast<unsigned char>(rng() % 100 < density ? 0x80 + rng() % 128 : rng() % 128);
        const std::size_t from = size == 0 ? 0 : rng() % (size + 1);
        const unsigned char* const begin = bytes.data() + from;
        const unsigned char* const end = bytes.data() + size;
        ASSERT_EQ(kernels->asciiRunEnd(begin, end) - begin, PlainScanKernels().asciiRunEnd(begin, end) - begin)
            << Path() << " from " << from << " of " << size;
        const unsigned char* expected = begin;
        while (expected != end && *expected < 0x80) ++expected;
        ASSERT_EQ(PlainScanKernels().asciiRunEnd(begin, end), expected);
    }
}

INSTANTIATE_TEST_SUITE_P(VectorPaths, ScanPaths, ::testing::Values(ScanPath::Sse2, ScanPath::Avx2),
                         [](const ::testing::TestParamInfo<ScanPath>& param) {
                             std::string name;
                             for (const char* c = ScanPathName(param.param); *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

} // namespace
