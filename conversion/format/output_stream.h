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
// Every line feed of fixed text becomes CR LF; values are written as they
// are: the reader escaped them, and they hold no line feed.
// Every write but the last is exactly one block, so that a file is written
// at offsets of whole blocks: with a block of a power of two, the file system
// can cache the page in large pieces, which costs it less than small ones.
// After the first failed write the stream stays failed and drops the rest,
// so the caller can stop at the first failure by asking Failed().
class OutputStream {
public:
    // Values up to this size together are written after one room check.
    static constexpr std::size_t kReservedValues = 8 * 1024;

    // Writes blocks of blockSize bytes, at least kSmallestBlock.
    OutputStream(ByteSink& sink, std::size_t blockSize);
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;

    template <std::size_t N>
    void Write(const PageText<N>& text)
    {
        Put(text.bytes, text.size);
    }
    // A value of any size, kept or lent (escaped here with kernels).
    void Write(const FieldValue& value, const ScanKernels& kernels);

    // Makes room for count bytes, count at most kReservedValues and some
    // text, and returns where they go: the Put functions below write them
    // from there without further checks, and Reserved() takes where they
    // ended. Writing through a pointer of one's own spares reloading the
    // stream's state after every store.
    char* Reserve(std::size_t count)
    {
        // At this point a whole block is buffered: count is at most kOverflow.
        if (count > block_ + kOverflow - used_) WriteBlock();
        return buffer_.get() + used_;
    }
    void Reserved(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.get()); }

    template <std::size_t N>
    static char* Put(char* out, const PageText<N>& text)
    {
        // The whole array, whose size the compiler knows, so the copy is a
        // few moves: what lies past the text is overwritten next.
        static_assert(sizeof text.bytes <= kSlack);
        std::memcpy(out, text.bytes, sizeof text.bytes);
        return out + text.size;
    }
    static char* Put(char* out, const FieldValue& value, const ScanKernels& kernels)
    {
        static_assert(kEscapeSlack <= kSlack);
        if (value.Lent()) [[likely]]
            return kernels.escapeValue(out, value.LentBegin(), value.LentEnd()).end;
        // Sixteen bytes at a time, which the compiler makes one vector move
        // each: both the value and the buffer have room past the end.
        static_assert(FieldValue::kSlack >= 16 && kSlack >= 16);
        for (std::size_t at = 0; at < value.size(); at += 16) std::memcpy(out + at, value.data() + at, 16);
        return out + value.size();
    }

    // Hands everything buffered to the sink; false if any write failed.
    bool Flush();
    bool Failed() const { return failed_; }

private:
    static constexpr std::size_t kSmallestBlock = 16 * 1024;
    // Room past a whole block for the most that one Reserve() asks.
    static constexpr std::size_t kOverflow = kReservedValues + 1024;
    // Room past the buffer for whole-block stores that run over the end of
    // what is written.
    static constexpr std::size_t kSlack = 128;
    static_assert(kOverflow < kSmallestBlock);

    void Put(const char* bytes, std::size_t count)
    {
        if (count <= block_ + kOverflow - used_) {
            std::memcpy(buffer_.get() + used_, bytes, count);
            used_ += count;
        } else {
            PutLarge(bytes, count);
        }
    }
    void PutLarge(const char* bytes, std::size_t count);
    // Writes the first block buffered and keeps what follows it.
    void WriteBlock();
    void WriteAll(const char* bytes, std::size_t count);

    ByteSink& sink_;
    const std::size_t block_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};
