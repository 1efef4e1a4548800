#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "byte_stream.h"

// Fixed page text whose line feeds became CR LF when the program was built,
// so that writing it costs one copy.
template <std::size_t N>
struct PageText {
    consteval PageText(const char (&text)[N])
    {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            if (text[i] == '\n') bytes[size++] = '\r';
            bytes[size++] = text[i];
        }
    }
    char bytes[2 * N] = {};
    std::size_t size = 0;
};

// Buffered writer over a byte sink that it does not own.
// Every line feed written becomes CR LF; no other byte is translated.
// After the first failed write the stream stays failed and drops the rest,
// so the caller can stop at the first failure by asking Failed().
class OutputStream {
public:
    explicit OutputStream(ByteSink& sink);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    template <std::size_t N>
    void Write(const PageText<N>& text)
    {
        Put(text.bytes, text.size);
    }
    // A value, with & < > " replaced by their HTML character references.
    void WriteEscaped(std::string_view value);
    // Hands everything buffered to the sink; false if any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kCapacity = 256 * 1024;

    void Put(const char* bytes, std::size_t count)
    {
        if (count <= kCapacity - used_) {
            std::memcpy(buffer_.get() + used_, bytes, count);
            used_ += count;
        } else {
            PutLarge(bytes, count);
        }
    }
    void PutLarge(const char* bytes, std::size_t count);
    void Drain();
    void WriteAll(const char* bytes, std::size_t count);

    ByteSink& sink_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
