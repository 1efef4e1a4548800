#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "line_feeds.h"
#include "scanned_blocks.h"

// Reads a hotlist on a thread of its own, a few blocks ahead of the reader,
// and scans each block there while it is fresh in that processor's cache:
// the input ends at the end mark, and each block comes with its line feeds
// listed. Blocks and lists change hands whole (ReadScanned); ReadSome copies
// out of the blocks for any other caller. A caller uses one or the other.
//
// The thread never stops in the middle of a read, so the source must be one
// whose reads end on their own, such as a regular file: a pipe left open and
// silent would keep the destructor waiting.
class ReadAheadSource final : public ScannedBlockSource {
public:
    // Reads in blocks of the size that BlockSizeFor gives source's size.
    explicit ReadAheadSource(ByteSource& source);
    // Stops reading and waits for the thread, which finishes its read first.
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;

    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::ptrdiff_t ReadScanned(std::unique_ptr<char[]>& block, std::unique_ptr<std::uint32_t[]>& lineFeeds,
                               std::size_t& listed) override;
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }

private:
    // Blocks read or being read ahead of the one the caller holds.
    static constexpr int kBlocksAhead = 4;
    // A thread that waits for room is woken when this many blocks are free,
    // not one: each wake costs a system call on both sides, and in a virtual
    // machine an interrupt between processors as well.
    static constexpr std::size_t kWakeForBlocks = 2;

    struct Read {
        std::unique_ptr<char[]> block;
        std::unique_ptr<std::uint32_t[]> lineFeeds;
        std::ptrdiff_t count = 0; // as ReadSome returns it, cut at the end mark
        std::size_t listed = 0;
    };

    void ReadBlocks();
    // Cuts a block read at the end mark and lists its line feeds; true if
    // the mark ends the input there.
    bool Scan(Read& read) const;
    // The next read in order, waiting for it.
    Read TakeRead();
    void GiveBack(Read read);

    ByteSource& source_;
    const std::optional<std::uint64_t> total_;
    const std::size_t capacity_;
    const LineFeedFinder findLineFeeds_;

    std::mutex mutex_;
    std::condition_variable changed_;
    // Reads in order, the last one 0 or -1: a ring with room for every block
    // and the end, so that the thread never allocates.
    std::array<Read, kBlocksAhead + 1> read_;
    std::size_t firstRead_ = 0;
    std::size_t reads_ = 0;
    std::vector<Read> empty_; // ready for the thread to fill; reserved whole
    bool stopping_ = false;
    bool ended_ = false; // the input's end or failure is taken
    std::ptrdiff_t endCount_ = 0;

    // A block partly copied out by ReadSome.
    Read current_;
    std::size_t currentAt_ = 0;

    std::thread thread_;
};
