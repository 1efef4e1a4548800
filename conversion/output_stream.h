#pragma once

#include <cstddef>
#include <cstring>
#include <memory>

#include "byte_stream.h"
#include "field_value.h"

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
// Every line feed written becomes CR LF; no other byte is translated. Values
// hold no line feed: the reader ends a line there.
// After the first failed write the stream stays failed and drops the rest,
// so the caller can stop at the first failure by asking Failed().
class OutputStream {
public:
    // The most one byte of a value grows to when escaped ("&quot;").
    static constexpr std::size_t kMaxGrowth = 6;
    // Values up to this size together are written after one room check.
    static constexpr std::size_t kReservedValues = 16 * 1024;

    explicit OutputStream(ByteSink& sink);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    template <std::size_t N>
    void Write(const PageText<N>& text)
    {
        Put(text.bytes, text.size);
    }
    // A value of any size, with & < > " replaced by their HTML character references.
    void WriteEscaped(const FieldValue& value);

    // Makes room for count bytes, count at most kMaxGrowth times
    // kReservedValues and some text, to be written with the calls below
    // without further checks.
    void Reserve(std::size_t count)
    {
        if (count > kCapacity - used_) Drain();
    }
    template <std::size_t N>
    void PutReserved(const PageText<N>& text)
    {
        std::memcpy(buffer_.get() + used_, text.bytes, text.size);
        used_ += text.size;
    }
    void PutEscapedReserved(const FieldValue& value);

    // Hands everything buffered to the sink; false if any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kCapacity = 128 * 1024;
    // Room past the capacity for whole-block stores that run over the end of
    // what is written.
    static constexpr std::size_t kSlack = 128;
    static_assert(kMaxGrowth * kReservedValues + 1024 < kCapacity);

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
    char* (*const escape_)(char* out, const char* begin, const char* end);
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
