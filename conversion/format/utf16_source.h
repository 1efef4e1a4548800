#pragma once

#include <cstdint>
#include <memory>

#include "byte_stream.h"

// Reads a hotlist written in UTF-16 and hands its text on as UTF-8, so that
// its lines, keywords and values mean what they mean in a hotlist of bytes:
// CR, LF, NUL and U+001A are the bytes they are in UTF-8, and no other
// character makes those bytes. A line's first character stands for one byte
// there, the one that a field skips: one above 0x7F becomes the byte 0x80,
// which reaches no page. Code units that make no character (an unpaired
// surrogate, a last odd byte) become U+FFFD.
class Utf16Source final : public ByteSource {
public:
    Utf16Source(ByteSource& source, bool bigEndian);
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override { return source_.TotalBytes(); }
    std::optional<std::uint64_t> InputBytesRead() const override { return taken_; }

private:
    // Makes sure that at least count bytes are buffered, unless the input
    // ends first; false once it has ended or failed.
    bool Buffer(std::size_t count);
    char* Put(char* out, char32_t point);

    static constexpr std::size_t kBufferSize = 64 * 1024;
    ByteSource& source_;
    const bool bigEndian_;
    std::unique_ptr<unsigned char[]> buffer_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::uint64_t taken_ = 0; // bytes of the input read, for progress
    bool ended_ = false;
    bool failed_ = false;
    bool lineStart_ = true;
};
