// Reading a large file ahead, and scanning its blocks, on a thread of its own
// changes nothing: the blocks arrive in order, whole or cut short, the end
// mark ends the input wherever it lies, a failed read arrives where it
// happened, and a conversion that stops early stops the reading too.
#include <gtest/gtest.h>

#include <random>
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

// Lines that take the reader's slower roads: CRs and NULs in their first
// bytes, empty lines, lone CRs, and lines far longer than a block.
std::string OddHotlist(std::size_t bytes, unsigned seed)
{
    static const char* const kLines[] = {
        "#URL", "#FOLDER", "-", "", "\r", "\tNAME=a<b", "\t\rNAME=cr", "\tURL=u&v", "\tUR\rL=split", "\0NAME=nul",
        "\tNAME=x\0cut", "#UR", "-\r", "#\rURL", "\tNAME=", "xURL=other byte",
    };
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < bytes) {
        const std::size_t pick = random() % (std::size(kLines) + 2);
        if (pick < std::size(kLines)) {
            const std::string_view line = pick == 9 ? std::string_view("\0NAME=nul", 9)
                                          : pick == 10 ? std::string_view("\tNAME=x\0cut", 11)
                                                       : std::string_view(kLines[pick]);
            text += line;
        } else {
            text += (random() % 2 ? "\tURL=" : "\tNAME=") + std::string(random() % 300'000, 'v');
        }
        text += random() % 3 ? "\r\n" : "\n";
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

Outcome Convert(const std::string& hotlist, std::size_t readSize, std::size_t failAt, bool ahead)
{
    FaultySource source(hotlist, readSize, failAt);
    source.KnowTotal();
    MemorySink sink;
    if (!ahead) return {ConvertStreams(source, sink), sink.Bytes()};
    ReadAheadSource reader(source);
    const ConvertResult result = ConvertStreams(reader, sink);
    return {result, sink.Bytes()};
}

TEST(ReadAhead, SamePageAndResultAsReadingInline)
{
    const std::string hotlist = Hotlist(700'000);
    const std::size_t block = BlockSizeFor(hotlist.size());
    const std::size_t never = FaultySource::kNever;
    std::string marked = hotlist;
    marked[block * 2] = kEndOfFileMark; // the first byte of a block
    std::string markedLate = hotlist;
    markedLate[block * 3 + 1000] = kEndOfFileMark;
    markedLate[block * 3 + 1001] = kEndOfFileMark;
    const struct {
        const std::string& text;
        std::size_t readSize; // what one read of the file gives at most
        std::size_t failAt;
    } cases[] = {
        {hotlist, block, never},
        {hotlist, 1000, never}, // reads cut short
        {hotlist, 7, never},
        {hotlist, block, 0},    // nothing read
        {hotlist, block, 5},
        {hotlist, block, block * 2 + 77},
        {hotlist, 1000, 350'001},
        {hotlist, block, hotlist.size() - 3},
        {marked, block, never},
        {marked, 1000, never},
        {marked, block, block * 2 + 1}, // a failure after the mark is never reached
        {markedLate, block, never},
        {markedLate, 999, never},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Convert(c.text, c.readSize, c.failAt, true), Convert(c.text, c.readSize, c.failAt, false))
            << "reads of " << c.readSize << ", failing at " << c.failAt << ", of " << c.text.size() << " bytes";
    }
}

TEST(ReadAhead, OddLinesAcrossBlocksAsReadingInline)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const std::string hotlist = OddHotlist(1'500'000, seed);
        for (std::size_t readSize : {BlockSizeFor(hotlist.size()), std::size_t{4093}})
            EXPECT_EQ(Convert(hotlist, readSize, FaultySource::kNever, true),
                      Convert(hotlist, readSize, FaultySource::kNever, false))
                << "seed " << seed << ", reads of " << readSize;
    }
}

TEST(ReadAhead, ReadSomeGivesTheBytesUpToTheEndMark)
{
    // Any other caller can read it as a plain stream, in pieces of any size.
    std::string hotlist = Hotlist(900'000);
    hotlist[600'000] = kEndOfFileMark;
    FaultySource source(hotlist, 5000);
    source.KnowTotal();
    ReadAheadSource reader(source);
    std::string bytes;
    char piece[7777];
    for (std::size_t size = 1; size < sizeof piece; size = size * 3 + 1) {
        const std::ptrdiff_t count = reader.ReadSome(piece, size);
        ASSERT_GT(count, 0);
        bytes.append(piece, static_cast<std::size_t>(count));
    }
    for (std::ptrdiff_t count; (count = reader.ReadSome(piece, sizeof piece)) > 0;)
        bytes.append(piece, static_cast<std::size_t>(count));
    EXPECT_TRUE(bytes == hotlist.substr(0, 600'000));
    EXPECT_EQ(reader.ReadSome(piece, sizeof piece), 0);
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
            ReadAheadSource reader(source);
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
            ReadAheadSource reader(source);
            EXPECT_EQ(ConvertStreams(reader, sink), ConvertResult::Ok);
        }
        EXPECT_NE(sink.Bytes().find("kept"), std::string::npos);
        EXPECT_EQ(source.HandedOut(), block) << "read on past the end mark";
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
