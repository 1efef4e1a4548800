/*
 * Reads a byte source on a second thread and passes its blocks on in order. Four blocks circulate:
 * ReadBlocks takes an empty one, fills and scans it, and queues it in the ring read_; TakeRead
 * removes it, and GiveBack returns one to empty_. mutex_ guards both queues, and changed_ wakes
 * either side. An end or failure travels through the ring like a block and finishes the thread.
 */
#include "read_ahead.h"

#include <cstring>

#include "block_size.h"

ReadAheadSource::ReadAheadSource(ByteSource& source)
    : source_(source),
      total_(source.TotalBytes()),
      capacity_(BlockSizeFor(total_)),
      findLineFeeds_(LineFeedFinderFor(ActiveScanPath()))
{
    empty_.reserve(kBlocksAhead);
    for (int i = 0; i < kBlocksAhead; ++i)
        empty_.push_back({NewInputBlock(capacity_), std::unique_ptr<std::uint32_t[]>(new std::uint32_t[capacity_ + kLineFeedSlack])});
    // Started last: the thread uses empty_ at once, and until then the pool can be filled without
    // the lock.
    thread_ = std::thread([this] { ReadBlocks(); });
}

ReadAheadSource::~ReadAheadSource()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool ReadAheadSource::Scan(Read& read) const
{
    bool marked = false;
    if (const void* mark = std::memchr(read.block.get(), kEndOfFileMark, static_cast<std::size_t>(read.count))) {
        // With 100 bytes read and the mark at offset 40, count becomes 40, and the finder is given
        // only those 40.
        read.count = static_cast<const char*>(mark) - read.block.get();
        marked = true;
    }
    read.listed = findLineFeeds_(read.block.get(), 0, static_cast<std::size_t>(read.count), read.lineFeeds.get());
    return marked;
}

void ReadAheadSource::ReadBlocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (empty_.empty()) changed_.wait(lock, [this] { return stopping_ || empty_.size() >= kWakeForBlocks; });
        if (stopping_) return;
        Read read = std::move(empty_.back());
        empty_.pop_back();
        lock.unlock();
        // Read without the lock, so that the caller can take finished blocks meanwhile.
        read.count = source_.ReadSome(read.block.get(), capacity_);
        read.listed = 0;
        const bool ends = read.count <= 0 || Scan(read);
        lock.lock();
        // A mark at the block's first byte leaves count 0, so that read is itself the end;
        // otherwise an empty Read must follow to report it.
        const bool endFollows = read.count > 0 && ends; // cut at the end mark
        read_[(firstRead_ + reads_++) % read_.size()] = std::move(read);
        if (endFollows) read_[(firstRead_ + reads_++) % read_.size()] = {};
        changed_.notify_all();
        if (ends) return;
    }
}

ReadAheadSource::Read ReadAheadSource::TakeRead()
{
    std::unique_lock lock(mutex_);
    // The thread queues nothing after the end, so waiting again would never finish; later calls
    // repeat the same count.
    if (ended_ && reads_ == 0) return {nullptr, nullptr, endCount_, 0};
    changed_.wait(lock, [this] { return reads_ != 0; });
    Read read = std::move(read_[firstRead_]);
    firstRead_ = (firstRead_ + 1) % read_.size();
    --reads_;
    if (read.count <= 0) {
        ended_ = true;
        endCount_ = read.count;
    }
    return read;
}

void ReadAheadSource::GiveBack(Read read)
{
    if (!read.block) return;
    std::size_t empty;
    {
        const std::lock_guard lock(mutex_);
        empty_.push_back(std::move(read));
        empty = empty_.size();
    }
    if (empty >= kWakeForBlocks) changed_.notify_all();
}

std::ptrdiff_t ReadAheadSource::ReadScanned(std::unique_ptr<char[]>& block, std::unique_ptr<std::uint32_t[]>& lineFeeds,
                                            std::size_t& listed)
{
    Read read = TakeRead();
    listed = read.listed;
    if (read.block) {
        // The caller's old buffers join the pool in exchange, so they must hold capacity_ bytes
        // too.
        block.swap(read.block);
        lineFeeds.swap(read.lineFeeds);
        GiveBack(std::move(read));
    }
    return read.count;
}

std::ptrdiff_t ReadAheadSource::ReadSome(char* buffer, std::size_t capacity)
{
    if (!current_.block) {
        current_ = TakeRead();
        currentAt_ = 0;
        if (current_.count <= 0) {
            const std::ptrdiff_t end = current_.count;
            GiveBack(std::move(current_));
            current_ = {};
            return end;
        }
    }
    const std::size_t left = static_cast<std::size_t>(current_.count) - currentAt_;
    const std::size_t count = capacity < left ? capacity : left;
    std::memcpy(buffer, current_.block.get() + currentAt_, count);
    currentAt_ += count;
    // Without a block in current_, the next call takes a new one.
    if (currentAt_ == static_cast<std::size_t>(current_.count)) {
        GiveBack(std::move(current_));
        current_ = {};
    }
    return static_cast<std::ptrdiff_t>(count);
}
