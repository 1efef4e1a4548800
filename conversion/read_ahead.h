#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "byte_stream.h"

// Reads a source on a thread of its own, a few blocks ahead of the converter,
// so that the reading overlaps the converting. Blocks change hands whole
// (ReadBlock); ReadSome copies out of them for any other caller.
//
// The thread never stops in the middle of a read, so the source must be one
// whose reads end on their own, such as a regular file: a pipe left open and
// silent would keep the destructor waiting.
class ReadAheadSource final : public ByteSource {
public:
    // Reads in blocks of capacity bytes.
    ReadAheadSource(ByteSource& source, std::size_t capacity);
    // Stops reading and waits for the thread, which finishes its read first.
    ~ReadAheadSource() override;
    ReadAheadSource(const ReadAheadSource&) = delete;
    ReadAheadSource& operator=(const ReadAheadSource&) = delete;

    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::ptrdiff_t ReadBlock(std::unique_ptr<char[]>& block, std::size_t capacity) override;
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
        std::ptrdiff_t count; // as ReadSome returns it
    };

    void ReadBlocks();
    // The next read in order, waiting for it.
    Read TakeRead();
    void GiveBack(std::unique_ptr<char[]> block);

    ByteSource& source_;
    const std::size_t capacity_;
    const std::optional<std::uint64_t> total_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Read> read_;                      // in order, the last one 0 or -1
    std::vector<std::unique_ptr<char[]>> empty_; // ready for the thread to fill
    bool stopping_ = false;
    bool ended_ = false; // the source's end or failure is queued or taken
    std::ptrdiff_t endCount_ = 0;

    // A block partly copied out by ReadSome.
    Read current_;
    std::size_t currentAt_ = 0;

    std::thread thread_;
};
