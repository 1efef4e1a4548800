// The vector kernels against the plain ones, on every path this processor
// has, across alignments, ends and densities of the bytes they look for;
// the UTF-8 checks against what each kind of error must give too.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "field_value.h"
#include "scan_kernels.h"
#include "utf8.h"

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
    value.Append(kernels, paddedBefore.data(), paddedBefore.data() + before.size());
    const bool whole = value.Append(kernels, padded.data(), padded.data() + size);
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

// Text of whole, valid characters of every length, about size bytes, with
// the code points at the edges of each length and of the surrogates often.
std::string ValidText(std::mt19937& rng, std::size_t size)
{
    static constexpr char32_t kEdges[] = {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xFFF, 0x1000, 0xD7FF, 0xE000, 0xFFFF, 0x10000, 0x10FFFF};
    std::string text;
    while (text.size() < size) {
        char32_t point;
        switch (rng() % 6) {
        case 0: point = kEdges[rng() % std::size(kEdges)]; break;
        case 1: point = 0x80 + rng() % (0x800 - 0x80); break;
        case 2: point = 0x800 + rng() % (0xD800 - 0x800); break;
        case 3: point = 0xE000 + rng() % (0x10000 - 0xE000); break;
        case 4: point = 0x10000 + rng() % (0x110000 - 0x10000); break;
        default: point = rng() % 0x80; break;
        }
        char bytes[4];
        text.append(bytes, PutUtf8(bytes, point));
    }
    return text;
}

// The check of bytes held in a buffer of exactly their size, so that the
// sanitizer build sees any read past their end.
std::size_t ValidLength(const ScanKernels& kernels, const std::string& text)
{
    const std::vector<char> bytes(text.begin(), text.end());
    return kernels.validUtf8Length(bytes.data(), bytes.size());
}

// Bytes that are not valid UTF-8 after the first `valid` of them, whatever
// whole character or end follows.
struct Utf8Error {
    const char* what;
    std::string bytes;
    std::size_t valid;
};

const Utf8Error kUtf8Errors[] = {
    {"overlong of two bytes", "\xC0\x80", 0},
    {"overlong of two bytes", "\xC1\xBF", 0},
    {"overlong of three bytes", "\xE0\x9F\xBF", 0},
    {"overlong of four bytes", "\xF0\x8F\xBF\xBF", 0},
    {"first surrogate", "\xED\xA0\x80", 0},
    {"last surrogate", "\xED\xBF\xBF", 0},
    {"above U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"above U+10FFFF", "\xF7\xBF\xBF\xBF", 0},
    {"stray continuation", "\x80", 0},
    {"stray continuation", "\xBF", 0},
    {"continuation after a whole character", "\xC3\xA9\xA9", 2},
    {"continuation after a whole character", "\xE6\x97\xA5\x80", 3},
    {"continuation after a whole character", "\xF0\x9F\x98\x80\x80", 4},
    {"too short", "\xC3", 0},
    {"too short", "\xE6\x97", 0},
    {"too short", "\xF0\x9F\x98", 0},
    {"ASCII after a lead", "\xE6" "a\x97\xA5", 0},
    {"lead after a lead", "\xE6\xE6\x97\xA5", 0},
    {"lone C0", "\xC0", 0},
    {"lone C1", "\xC1", 0},
    {"lone F5", "\xF5", 0},
    {"F5 lead", "\xF5\x80\x80\x80", 0},
    {"F8 lead", "\xF8\x88\x80\x80\x80", 0},
    {"lone FE", "\xFE", 0},
    {"lone FF", "\xFF", 0},
};

TEST_P(ScanPaths, Utf8ChecksFindEachErrorAtEveryOffset)
{
    // Each error after valid text of every length across two steps of the
    // widest path's check (two blocks of 32 bytes each), followed by more
    // valid text or by the end, which cuts the sequences that are too short.
    std::mt19937 rng(17);
    for (const Utf8Error& error : kUtf8Errors) {
        for (std::size_t offset = 0; offset < 140; ++offset) {
            std::string before = ValidText(rng, offset > 4 ? offset - 4 : 0);
            before.resize(offset, 'x');
            for (const bool atEnd : {false, true}) {
                const std::string text = before + error.bytes + (atEnd ? "" : ValidText(rng, rng() % 80));
                ASSERT_EQ(ValidLength(Kernels(), text), offset + error.valid)
                    << Path() << ": " << error.what << " at " << offset << (atEnd ? ", at the end" : "");
                ASSERT_EQ(ValidLength(PlainScanKernels(), text), offset + error.valid)
                    << "plain: " << error.what << " at " << offset << (atEnd ? ", at the end" : "");
            }
        }
    }
}

TEST_P(ScanPaths, Utf8ChecksAgreeWithThePlainOne)
{
    // Valid text whole and cut at every byte, and valid text with errors
    // and stray bytes strewn in, dense or sparse.
    std::mt19937 rng(19);
    int whole = 0;
    for (int round = 0; round < 5000; ++round) {
        const std::string valid = ValidText(rng, rng() % 300);
        ASSERT_EQ(ValidLength(Kernels(), valid), valid.size()) << Path() << " " << ::testing::PrintToString(valid);
        const std::string cut = valid.substr(0, rng() % (valid.size() + 1));
        ASSERT_EQ(ValidLength(Kernels(), cut), ValidLength(PlainScanKernels(), cut))
            << Path() << " " << ::testing::PrintToString(cut);

        std::string text;
        const unsigned density = rng() % 4 == 0 ? 30 : 3;
        while (text.size() < valid.size()) {
            if (rng() % 100 >= density) {
                text += ValidText(rng, 1);
            } else if (rng() % 2 == 0) {
                text += kUtf8Errors[rng() % std::size(kUtf8Errors)].bytes;
            } else {
                text += static_cast<char>(0x80 + rng() % 0x80);
            }
        }
        const std::size_t expected = ValidLength(PlainScanKernels(), text);
        ASSERT_EQ(ValidLength(Kernels(), text), expected) << Path() << " " << ::testing::PrintToString(text);
        whole += expected == text.size() ? 1 : 0;
    }
    EXPECT_LT(whole, 2500) << "most texts with errors strewn in are not valid";
}

TEST_P(ScanPaths, HighByteCountsAgreeWithThePlainOne)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 3000; ++round) {
        std::vector<unsigned char> bytes(rng() % 200);
        const unsigned density = rng() % 101;
        for (unsigned char& c : bytes) c = static_cast<unsigned char>(rng() % 100 < density ? 0x80 + rng() % 128 : rng() % 128);
        std::size_t expected = 0;
        for (const unsigned char c : bytes) expected += c >= 0x80 ? 1 : 0;
        ASSERT_EQ(Kernels().bytesAbove7F(bytes.data(), bytes.size()), expected) << Path() << " of " << bytes.size();
        ASSERT_EQ(PlainScanKernels().bytesAbove7F(bytes.data(), bytes.size()), expected) << "plain, of " << bytes.size();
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
