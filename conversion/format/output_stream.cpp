#include "output_stream.h"

OutputStream::OutputStream(ByteSink& sink, std::size_t blockSize)
    : sink_(sink),
      block_(blockSize < kSmallestBlock ? kSmallestBlock : blockSize),
      buffer_(new char[block_ + kOverflow + kSlack])
{
}

bool OutputStream::Flush()
{
    WriteAll(buffer_.get(), used_);
    used_ = 0;
    return !failed_;
}

void OutputStream::Write(const FieldValue& value, const ScanKernels& kernels)
{
    if (!value.Lent()) {
        Put(value.data(), value.size());
        return;
    }
    // A piece at a time: each byte is written alone, so the text may be cut
    // anywhere, and a NUL ends it.
    constexpr std::size_t kPiece = kReservedValues / kMaxGrowth;
    for (const char* p = value.LentBegin(); p < value.LentEnd(); p += kPiece) {
        const char* const end = value.LentEnd() - p > static_cast<std::ptrdiff_t>(kPiece) ? p + kPiece : value.LentEnd();
        const EscapedValue escaped = kernels.escapeValue(Reserve(kMaxGrowth * kPiece), p, end);
        Reserved(escaped.end);
        if (!escaped.whole) return;
    }
}

void OutputStream::PutLarge(const char* bytes, std::size_t count)
{
    // Fills and writes blocks; whole blocks of the bytes go from where they
    // are, without a copy.
    while (count > 0) {
        if (used_ >= block_) WriteBlock();
        if (used_ == 0 && count >= block_) {
            WriteAll(bytes, block_);
            bytes += block_;
            count -= block_;
            continue;
        }
        const std::size_t part = count < block_ - used_ ? count : block_ - used_;
        std::memcpy(buffer_.get() + used_, bytes, part);
        used_ += part;
        bytes += part;
        count -= part;
    }
}

void OutputStream::WriteBlock()
{
    WriteAll(buffer_.get(), block_);
    used_ -= block_;
    std::memmove(buffer_.get(), buffer_.get() + block_, used_);
}

void OutputStream::WriteAll(const char* bytes, std::size_t count)
{
    if (count > 0 && !failed_ && !sink_.Write(bytes, count)) failed_ = true;
}
