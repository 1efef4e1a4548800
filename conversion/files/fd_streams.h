#pragma once

#include "byte_stream.h"

// A source and a sink over open file descriptors that they do not own.
// Each keeps the errno of its first failure, so a front end can say why.
class FdSource final : public ByteSource {
public:
    explicit FdSource(int fd);
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }
    int Error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    std::optional<std::uint64_t> total_;
};

class FdSink final : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool Write(const char* bytes, std::size_t count) override;
    int Error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};
