#include "output_stream.h"

#include <algorithm>

#include "scan_path.h"
#include "value_kernels.h"

OutputStream::OutputStream(ByteSink& sink)
    : sink_(sink), escape_(ValueKernelsFor(ActiveScanPath()).escape), buffer_(new char[kCapacity + kSlack])
{
}

void OutputStream::PutEscapedReserved(const FieldValue& value)
{
    char* const begin = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(escape_(begin, value.data(), value.data() + value.size()) - begin);
}

void OutputStream::WriteEscaped(const FieldValue& value)
{
    // Escaped straight into the buffer, in pieces that fit at their worst.
    constexpr std::size_t kPiece = kCapacity / kMaxGrowth;
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p != end) {
        const std::size_t piece = std::min(static_cast<std::size_t>(end - p), kPiece);
        if (piece * kMaxGrowth > kCapacity - used_) Drain();
        char* const begin = buffer_.get() + used_;
        used_ += static_cast<std::size_t>(escape_(begin, p, p + piece) - begin);
        p += piece;
    }
}

bool OutputStream::Flush()
{
    Drain();
    return !failed_;
}

void OutputStream::PutLarge(const char* bytes, std::size_t count)
{
    Drain();
    if (count >= kCapacity) {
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
