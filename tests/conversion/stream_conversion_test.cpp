// The conversion between a byte source and a byte sink, with faults injected
// at chosen bytes: what the page holds and when the conversion stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "block_size.h"
#include "convert_streams.h"
#include "fault_streams.h"
#include "memory_streams.h"
#include "output_stream.h"
#include "page_text.h"

using page::Folder;
using page::kListEnd;
using page::Link;
using page::Page;

namespace {

const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=first\n\tURL=one\n-\n#URL\n\tURL=second\n";

TEST(StreamReadError, ThePartialLineIsDroppedAndEarlierRecordsKept)
{
    const std::size_t secondUrl = kHotlist.find("\tURL=second");
    const struct {
        std::size_t failAt;
        std::string entries;
    } cases[] = {
        {0, ""},
        {1, ""},
        {kHotlist.find("News") + 2, Folder("")},  // "\tNAME=Ne" is dropped
        {kHotlist.find("#URL"), Folder("News")},  // at a line's start
        {kHotlist.find("-\n") + 1, Folder("News") + Link("one", "first")}, // the folder end is not complete
        {kHotlist.find("-\n") + 2, Folder("News") + Link("one", "first") + kListEnd},
        {secondUrl + 8, Folder("News") + Link("one", "first") + kListEnd + Link("one", "first")},
        {kHotlist.size() - 1, Folder("News") + Link("one", "first") + kListEnd + Link("one", "first")},
        {kHotlist.size(), Folder("News") + Link("one", "first") + kListEnd + Link("second", "first")},
    };
    for (const auto& c : cases) {
        for (const std::size_t blockSize : {1u, 5u, 4096u}) {
            FaultySource source(kHotlist, blockSize, c.failAt);
            MemorySink sink;
            EXPECT_EQ(ConvertStreams(source, sink), ConvertResult::InputNotRead) << "at " << c.failAt;
            EXPECT_EQ(sink.Bytes(), Page(c.entries)) << "fails at byte " << c.failAt << ", blocks of " << blockSize;
        }
    }
}

TEST(StreamWriteError, TheConversionStopsAtTheFirstFailedWrite)
{
    // Large enough that the page leaves the writer's buffer several times.
    std::string hotlist;
    for (int i = 0; i < 40000; ++i) hotlist += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    MemorySource whole(hotlist);
    MemorySink full;
    ASSERT_EQ(ConvertStreams(whole, full), ConvertResult::Ok);
    const std::string& page = full.Bytes();

    for (const std::size_t failAt : {std::size_t{0}, std::size_t{1}, std::size_t{300000}, page.size() - 1}) {
        FaultySource source(hotlist, 4096);
        FaultySink sink(failAt);
        EXPECT_EQ(ConvertStreams(source, sink), ConvertResult::OutputNotWritten) << failAt;
        EXPECT_EQ(sink.Bytes(), page.substr(0, failAt));
        EXPECT_EQ(sink.WritesAfterFailure(), 0) << failAt;
        if (failAt < page.size() / 2) {
            EXPECT_LT(source.HandedOut(), hotlist.size()) << "read on after failing at " << failAt;
        }
    }
}

TEST(StreamWrites, EveryWriteButTheLastIsOneWholeBlock)
{
    // Writes at whole-block offsets let a file system cache the page in large
    // pieces. Values of every size, one far larger than a block, must not
    // cut a write short; the bytes are those of a page written at once.
    std::string hotlist;
    for (int i = 0; i < 12000; ++i) {
        hotlist += "#URL\n\tNAME=" + std::string(static_cast<std::size_t>(i % 700), '<') + "\n\tURL=u" +
                   std::to_string(i) + "\n";
        if (i == 5000) hotlist += "#URL\n\tNAME=" + std::string(400000, 'n') + "\n";
        if (i == 6000) hotlist += "#URL\n\tNAME=" + std::string(9000, '&') + "\n";
    }
    class Recorder final : public ByteSink {
    public:
        bool Write(const char* bytes, std::size_t count) override
        {
            sizes.push_back(count);
            page.append(bytes, count);
            return true;
        }
        std::vector<std::size_t> sizes;
        std::string page;
    } recorder;
    MemorySource source(hotlist, 5000);
    ASSERT_EQ(ConvertStreams(source, recorder), ConvertResult::Ok);

    ASSERT_GT(recorder.sizes.size(), 10u);
    const std::size_t block = BlockSizeFor(hotlist.size());
    for (std::size_t i = 0; i + 1 < recorder.sizes.size(); ++i) EXPECT_EQ(recorder.sizes[i], block) << "write " << i;
    EXPECT_LE(recorder.sizes.back(), block + OutputStream::kReservedValues + 1024);

    MemorySource whole(hotlist);
    MemorySink sink;
    ASSERT_EQ(ConvertStreams(whole, sink), ConvertResult::Ok);
    EXPECT_TRUE(recorder.page == sink.Bytes());
    EXPECT_NE(sink.Bytes().find(std::string(400000, 'n')), std::string::npos);
    EXPECT_NE(sink.Bytes().find("&amp;&amp;&amp;"), std::string::npos);
}

TEST(StreamValues, OutliveTheBlockTheyWereReadIn)
{
    // A record without fields of its own takes the last values, read many
    // blocks earlier: they must not change as later blocks replace theirs.
    // A value too long to be written at once goes in pieces, and still ends
    // at its NUL.
    std::string filler;
    while (filler.size() < 200000) filler += "\tID=12345\n";
    const std::string longName = std::string(5000, '&') + "tail" + '\0' + std::string(3000, 'c');
    std::string longNameWritten;
    for (int i = 0; i < 5000; ++i) longNameWritten += "&amp;";
    longNameWritten += "tail";
    const struct {
        std::string hotlist;
        std::string entries;
    } cases[] = {
        {"#URL\n\tNAME=a<b\n\tURL=x&y\n" + filler + "#URL\n",
         Link("x&amp;y", "a&lt;b") + Link("x&amp;y", "a&lt;b")},
        {"#FOLDER\n\tNAME=\"f\"\r\n" + filler + "-\n#FOLDER\n" + filler + "-\n",
         Folder("&quot;f&quot;") + kListEnd + Folder("&quot;f&quot;") + kListEnd},
        {filler + "#URL\n\tNAME=" + longName + "\n\tURL=u\n#URL\n" + filler,
         Link("u", longNameWritten) + Link("u", longNameWritten)},
    };
    for (const auto& c : cases) {
        for (const std::size_t blockSize : {std::size_t{7}, std::size_t{4096}, std::size_t{65536}, SIZE_MAX}) {
            MemorySource source(c.hotlist, blockSize);
            MemorySink sink;
            ASSERT_EQ(ConvertStreams(source, sink), ConvertResult::Ok);
            EXPECT_TRUE(sink.Bytes() == Page(c.entries)) << "blocks of " << blockSize << ", hotlist of " << c.hotlist.size();
        }
    }
}

TEST(StreamProgress, ReportsEveryBlockAndCancels)
{
    std::string hotlist;
    for (int i = 0; i < 2000; ++i) hotlist += "#URL\n\tNAME=n\n\tURL=u\n";
    std::vector<std::uint64_t> seen;
    {
        FaultySource source(hotlist, 1000);
        MemorySink sink;
        const auto record = [&](std::uint64_t bytesRead, std::optional<std::uint64_t> total) {
            seen.push_back(bytesRead);
            EXPECT_FALSE(total.has_value()); // this source does not know its size
            return true;
        };
        EXPECT_EQ(ConvertStreams(source, sink, record), ConvertResult::Ok);
    }
    ASSERT_GE(seen.size(), hotlist.size() / 1000);
    EXPECT_EQ(seen.front(), 0u);
    EXPECT_EQ(seen.back(), hotlist.size());

    MemorySource sized(hotlist, 1000);
    MemorySink sink;
    int calls = 0;
    const auto cancelAtThird = [&](std::uint64_t bytesRead, std::optional<std::uint64_t> total) {
        EXPECT_EQ(total, hotlist.size());
        EXPECT_EQ(bytesRead, static_cast<std::uint64_t>(calls) * 1000);
        return ++calls < 3;
    };
    EXPECT_EQ(ConvertStreams(sized, sink, cancelAtThird), ConvertResult::Cancelled);
    EXPECT_EQ(calls, 3);
}

TEST(StreamEndMark, NothingIsReadPastTheEndMark)
{
    // A huge file cut short by an end mark is not read to its end.
    const std::string hotlist = "#URL\n\tURL=kept\n\x1A" + std::string(2'000'000, 'x');
    FaultySource source(hotlist, 4096);
    source.KnowTotal();
    MemorySink sink;
    EXPECT_EQ(ConvertStreams(source, sink), ConvertResult::Ok);
    EXPECT_EQ(sink.Bytes(), Page(Link("kept", "")));
    EXPECT_EQ(source.HandedOut(), 4096u);
}

// A source of one endless name field.
class EndlessName final : public ByteSource {
public:
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override
    {
        constexpr std::string_view kStart = "\tNAME=";
        std::memset(buffer, 'x', capacity);
        const std::size_t start = std::min(capacity, kStart.size() - std::min(handed_, kStart.size()));
        if (start > 0) std::memcpy(buffer, kStart.data() + handed_, start);
        handed_ += capacity;
        return static_cast<std::ptrdiff_t>(capacity);
    }

private:
    std::size_t handed_ = 0;
};

TEST(StreamMemory, AValueTooLargeForMemoryEndsTheConversionNotTheProgram)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "an address-space limit cannot be set under AddressSanitizer";
#else
    // In a child, so that the limit binds nothing else.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlim_t limit = 256u << 20;
        const struct rlimit space = {limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
        EndlessName source;
        MemorySink sink;
        ::_exit(ConvertStreams(source, sink) == ConvertResult::NotEnoughMemory ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
#endif
}

} // namespace
