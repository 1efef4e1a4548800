/*
 * Gathers output in one buffer and hands it to the sink in large writes; after a failed write,
 * nothing more reaches the sink.
 */
#include "output_stream.h"

OutputStream::OutputStream(ByteSink& sink, std::size_t capacity)
    : sink_(sink),
      capacity_(capacity < kSmallestCapacity ? kSmallestCapacity : capacity),
      buffer_(new char[capacity_ + kSlack])
{
}

bool OutputStream::Flush()
{
    Drain();
    return !failed_;
}

void OutputStream::PutLarge(const char* bytes, std::size_t count)
{
    // Buffered bytes go first, to keep the order; this also empties the buffer for the copy below.
    Drain();
    if (count >= capacity_) {
        WriteAll(bytes, count);
        return;
    }
    std::memcpy(buffer_.get(), bytes, count);
    used_ = count;
}

void OutputStream::Drain()
{
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void OutputStream::WriteAll(const char* bytes, std::size_t count)
{
    if (count > 0 && !failed_ && !sink_.Write(bytes, count)) failed_ = true;
}
