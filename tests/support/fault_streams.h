#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "byte_stream.h"

// A source that hands out its bytes in blocks of blockSize and fails, like a
// broken disk, once failAt bytes have been handed out.
class FaultySource final : public ByteSource {
public:
    static constexpr std::size_t kNever = std::string::npos;

    FaultySource(std::string_view bytes, std::size_t blockSize, std::size_t failAt = kNever)
        : bytes_(bytes), blockSize_(blockSize), failAt_(failAt)
    {
    }
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override
    {
        if (handedOut_ == failAt_) return -1;
        const std::size_t count =
            std::min({capacity, blockSize_, bytes_.size() - handedOut_, failAt_ - std::min(failAt_, handedOut_)});
        std::memcpy(buffer, bytes_.data() + handedOut_, count);
        handedOut_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    std::size_t HandedOut() const { return handedOut_; }
    // Says the whole size in advance, as a file does, failing or not.
    void KnowTotal() { total_ = bytes_.size(); }
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }

private:
    std::string_view bytes_;
    std::size_t blockSize_;
    std::size_t failAt_;
    std::size_t handedOut_ = 0;
    std::optional<std::uint64_t> total_;
};

// A sink that takes failAt bytes, like a disk that then fills up, and counts
// what it is asked to write after its first failure.
class FaultySink final : public ByteSink {
public:
    explicit FaultySink(std::size_t failAt) : failAt_(failAt) {}
    bool Write(const char* bytes, std::size_t count) override
    {
        if (failed_) {
            ++writesAfterFailure_;
            return false;
        }
        const std::size_t room = failAt_ - bytes_.size();
        bytes_.append(bytes, std::min(count, room));
        failed_ = count > room;
        return !failed_;
    }
    const std::string& Bytes() const { return bytes_; }
    int WritesAfterFailure() const { return writesAfterFailure_; }

private:
    std::size_t failAt_;
    std::string bytes_;
    bool failed_ = false;
    int writesAfterFailure_ = 0;
};
