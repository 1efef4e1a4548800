#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "byte_stream.h"

// A source over bytes in memory, handed out in blocks of at most blockSize,
// so that a caller can see how the converter copes with any cut.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::string_view bytes, std::size_t blockSize = SIZE_MAX)
        : bytes_(bytes), blockSize_(blockSize)
    {
    }
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }

private:
    std::string_view bytes_;
    std::size_t blockSize_;
    std::uint64_t total_ = bytes_.size();
};

// A sink that keeps the page in memory.
class MemorySink final : public ByteSink {
public:
    bool Write(const char* bytes, std::size_t count) override;
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
};
