#pragma once

#include <string>

#include "byte_stream.h"

// A source and a sink over open file descriptors that they do not own.
// Each keeps the errno of its first failure, so a front end can say why.
class FdSource : public ByteSource {
public:
    explicit FdSource(int fd);
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }
    std::string FailureReason() const;

private:
    bool Shrank() const;

    int fd_;
    int error_ = 0;
    bool shrank_ = false;
    std::uint64_t start_ = 0;
    std::uint64_t read_ = 0;
    std::optional<std::uint64_t> total_;
};

class FdSink : public ByteSink {
public:
    explicit FdSink(int fd) : fd_(fd) {}
    bool Write(const char* bytes, std::size_t count) override;
    int Error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

// The system's words for an errno value.
std::string SystemReason(int error);
