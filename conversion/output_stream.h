#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

// Buffered writer over an open file descriptor that it does not own.
// Every line feed written becomes CR LF; no other byte is translated.
// After the first failed write the stream stays failed and drops the rest,
// so the caller can stop at the first failure by asking Failed().
class OutputStream {
public:
    explicit OutputStream(int fd);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    void Write(std::string_view text);
    // Like Write, with & < > " replaced by their HTML character references.
    void WriteEscaped(std::string_view value);
    // Hands everything buffered to the file; false if any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kCapacity = 256 * 1024;

    void Put(const char* bytes, std::size_t count);
    void Drain();
    void WriteAll(const char* bytes, std::size_t count);

    int fd_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
