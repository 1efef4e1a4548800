// Reading a large file ahead on a thread of its own changes nothing: the
// blocks arrive in order, whole or cut short, a failed read arrives where it
// happened, and a conversion that stops early stops the reading too.
#include <gtest/gtest.h>

#include <string>

#include "block_size.h"
#include "convert_hotlist.h"
#include "convert_streams.h"
#include "fault_streams.h"
#include "memory_streams.h"
#include "read_ahead.h"
#include "temp_dir.h"

namespace {

// Records of every kind and length, with bytes to replace and CR LF line
// ends, so that lines and values fall across every block boundary.
std::string Hotlist(std::size_t bytes)
{
    std::string text;
    for (unsigned i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        if (i % 50 == 0) text += "#FOLDER\r\n\tNAME=folder " + n + " <&>\r\n";
        text += "#URL\r\n\tNAME=" + std::string(i % 97, 'n') + n + "\r\n\tURL=https://example.com/?a=" + n +
                "&b=\"" + std::string(i % 389, 'u') + "\"\r\n\tDESCRIPTION=" + std::string(i % 13, 'd') + "\r\n\r\n";
        if (i % 50 == 49) text += "-\r\n";
    }
    return text;
}

struct Outcome {
    ConvertResult result;
    std::string page;
    bool operator==(const Outcome&) const = default;
};

void PrintTo(const Outcome& outcome, std::ostream* os)
{
    *os << ConvertResultMessage(outcome.result) << ", " << outcome.page.size() << " bytes";
}

Outcome ReadInline(const std::string& hotlist, std::size_t readSize, std::size_t failAt)
{
    FaultySource source(hotlist, readSize, failAt);
    source.KnowTotal();
    MemorySink sink;
    const ConvertResult result = ConvertStreams(source, sink);
    return {result, sink.Bytes()};
}

Outcome ReadAhead(const std::string& hotlist, std::size_t readSize, std::size_t failAt, std::size_t blockSize)
{
    FaultySource source(hotlist, readSize, failAt);
    source.KnowTotal();
    MemorySink sink;
    ReadAheadSource reader(source, blockSize);
    const ConvertResult result = ConvertStreams(reader, sink);
    return {result, sink.Bytes()};
}

TEST(ReadAhead, SamePageAndResultAsReadingInline)
{
    const std::string hotlist = Hotlist(700'000);
    const std::size_t block = BlockSizeFor(hotlist.size());
    const std::size_t never = FaultySource::kNever;
    const struct {
        std::size_t readSize; // what one read of the file gives at most
        std::size_t failAt;
        std::size_t blockSize; // the converter's own size: blocks change hands
    } cases[] = {
        {block, never, block},
        {1000, never, block},     // reads cut short
        {7, never, block},
        {block, never, 4096},     // blocks of another size: copied out
        {1000, never, 12345},
        {block, 0, block},        // nothing read
        {block, 5, block},
        {block, block * 2 + 77, block},
        {1000, 350'001, block},
        {1000, 350'001, 4096},
        {block, hotlist.size() - 3, block},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAhead(hotlist, c.readSize, c.failAt, c.blockSize), ReadInline(hotlist, c.readSize, c.failAt))
            << "reads of " << c.readSize << ", failing at " << c.failAt << ", blocks of " << c.blockSize;
    }
}

TEST(ReadAhead, StoppingEarlyStopsTheReading)
{
    // A conversion stopped by a cancel or by the end mark reads a few blocks
    // past where it stopped, not the rest of the file, and leaves no thread.
    const std::string hotlist = Hotlist(8'000'000);
    const std::size_t block = BlockSizeFor(hotlist.size());
    {
        FaultySource source(hotlist, block);
        source.KnowTotal();
        int calls = 0;
        const ConvertProgress cancelSecond = [&calls](std::uint64_t, std::optional<std::uint64_t>) {
            return ++calls < 2;
        };
        MemorySink sink;
        {
            ReadAheadSource reader(source, block);
            EXPECT_EQ(ConvertStreams(reader, sink, cancelSecond), ConvertResult::Cancelled);
        }
        EXPECT_LT(source.HandedOut(), hotlist.size() / 4);
    }
    {
        const std::string marked = "#URL\n\tURL=kept\n\x1A" + hotlist;
        FaultySource source(marked, block);
        source.KnowTotal();
        MemorySink sink;
        {
            ReadAheadSource reader(source, block);
            EXPECT_EQ(ConvertStreams(reader, sink), ConvertResult::Ok);
        }
        EXPECT_NE(sink.Bytes().find("kept"), std::string::npos);
        EXPECT_LT(source.HandedOut(), marked.size() / 4);
    }
}

TEST(ReadAhead, LargeFilesConvertAsInMemory)
{
    // Files this large are read ahead; the page is the same byte for byte.
    for (std::size_t bytes : {600'000u, 2'000'000u}) {
        const std::string hotlist = Hotlist(bytes);
        TempDir dir;
        WriteFile(dir.File("in"), hotlist);
        ASSERT_EQ(ConvertHotlist(dir.File("in"), dir.File("out")), ConvertResult::Ok);
        MemorySource source(hotlist);
        MemorySink sink;
        ASSERT_EQ(ConvertStreams(source, sink), ConvertResult::Ok);
        EXPECT_TRUE(ReadFile(dir.File("out")) == sink.Bytes()) << bytes;
    }
}

} // namespace
