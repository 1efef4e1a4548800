/*
 * Circulates a fixed set of blocks between a reading thread and the caller, with both queues and
 * the flags under one mutex. The thread fills an empty block and queues it with its count; the
 * caller takes reads in order and gives blocks back. A count of 0 or less ends the thread and is
 * kept, so later calls get it again.
 */
#include "read_ahead.h"

#include <cstring>

#include "block_size.h"

ReadAheadSource::ReadAheadSource(ByteSource& source, std::size_t capacity)
    : source_(source), capacity_(capacity), total_(source.TotalBytes())
{
    // The blocks must be there before the thread starts, as it takes them at once.
    for (int i = 0; i < kBlocksAhead; ++i) empty_.push_back(NewInputBlock(capacity_));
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

void ReadAheadSource::ReadBlocks()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (empty_.empty()) changed_.wait(lock, [this] { return stopping_ || empty_.size() >= kWakeForBlocks; });
        if (stopping_) return;
        std::unique_ptr<char[]> block = std::move(empty_.back());
        empty_.pop_back();
        // Reading without the lock lets the caller take queued blocks meanwhile.
        lock.unlock();
        const std::ptrdiff_t count = source_.ReadSome(block.get(), capacity_);
        lock.lock();
        read_.push_back({std::move(block), count});
        changed_.notify_all();
        if (count <= 0) return;
    }
}

ReadAheadSource::Read ReadAheadSource::TakeRead()
{
    std::unique_lock lock(mutex_);
    // The thread has ended by then, so waiting here would last for good.
    if (ended_ && read_.empty()) return {nullptr, endCount_};
    changed_.wait(lock, [this] { return !read_.empty(); });
    Read read = std::move(read_.front());
    read_.pop_front();
    if (read.count <= 0) {
        ended_ = true;
        endCount_ = read.count;
    }
    return read;
}

void ReadAheadSource::GiveBack(std::unique_ptr<char[]> block)
{
    std::size_t empty;
    {
        const std::lock_guard lock(mutex_);
        empty_.push_back(std::move(block));
        empty = empty_.size();
    }
    if (empty >= kWakeForBlocks) changed_.notify_all();
}

std::ptrdiff_t ReadAheadSource::ReadBlock(std::unique_ptr<char[]>& block, std::size_t capacity)
{
    // Swapping needs blocks of equal size, and the bytes left in current_ come before those
    // queued.
    if (capacity != capacity_ || current_.block) return ByteSource::ReadBlock(block, capacity);
    Read read = TakeRead();
    if (read.block) {
        block.swap(read.block);
        GiveBack(std::move(read.block));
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
            if (current_.block) GiveBack(std::move(current_.block));
            current_.block = nullptr;
            return end;
        }
    }
    const std::size_t left = static_cast<std::size_t>(current_.count) - currentAt_;
    const std::size_t count = capacity < left ? capacity : left;
    std::memcpy(buffer, current_.block.get() + currentAt_, count);
    currentAt_ += count;
    // Moving the block out leaves current_.block null, which makes the next call take a new read.
    if (currentAt_ == static_cast<std::size_t>(current_.count)) GiveBack(std::move(current_.block));
    return static_cast<std::ptrdiff_t>(count);
}
