/*
 * Converts UTF-16 from another source to UTF-8 as it is read. ReadSome takes one character at a
 * time from buffer_, Buffer refills it, and Put writes the result. The buffer position and
 * lineStart_ persist between calls, so a character or a line may span two reads.
 */
#include "utf16_source.h"

#include <cstring>

#include "text_decoder.h"

Utf16Source::Utf16Source(ByteSource& source, bool bigEndian)
    : source_(source), bigEndian_(bigEndian), buffer_(new unsigned char[kBufferSize])
{
}

bool Utf16Source::Buffer(std::size_t count)
{
    while (end_ - start_ < count && !ended_) {
        // What is left is fewer than count bytes, at most 3 here, so moving it to the front always
        // leaves room to read.
        if (start_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
            end_ -= start_;
            start_ = 0;
        }
        const std::ptrdiff_t read = source_.ReadSome(reinterpret_cast<char*>(buffer_.get()) + end_, kBufferSize - end_);
        if (read <= 0) {
            ended_ = true;
            failed_ = read < 0;
            break;
        }
        end_ += static_cast<std::size_t>(read);
        taken_ += static_cast<std::uint64_t>(read);
    }
    return end_ - start_ >= count;
}

char* Utf16Source::Put(char* out, char32_t point)
{
    // A CR leaves lineStart_ set, so the character after it still counts as the line's first.
    if (point == '\n') {
        lineStart_ = true;
    } else if (point != '\r' && lineStart_) {
        lineStart_ = false;
        if (point > 0x7F) point = 0x80;
        *out++ = static_cast<char>(point);
        return out;
    }
    return PutUtf8(out, point);
}

std::ptrdiff_t Utf16Source::ReadSome(char* buffer, std::size_t capacity)
{
    char* out = buffer;
    const auto unit = [&](std::size_t at) -> char16_t {
        const unsigned char* const p = buffer_.get() + start_ + at;
        return static_cast<char16_t>(bigEndian_ ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
    };
    // Each step writes at most four bytes.
    while (static_cast<std::size_t>(out - buffer) + 4 <= capacity) {
        if (!Buffer(2)) {
            if (end_ - start_ == 1) { // a last odd byte
                ++start_;
                out = Put(out, 0xFFFD);
            }
            break;
        }
        const char16_t first = unit(0);
        if (first < 0xD800 || first > 0xDFFF) {
            start_ += 2;
            out = Put(out, first);
        } else if (first >= 0xDC00) { // a trail surrogate without its lead
            start_ += 2;
            out = Put(out, 0xFFFD);
        } else if (Buffer(4) && unit(2) >= 0xDC00 && unit(2) <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t point = 0x10000 + ((first - 0xD800u) << 10) + (unit(2) - 0xDC00u);
            start_ += 4;
            out = Put(out, point);
        } else { // a lead surrogate without its trail: what follows is read on its own
            start_ += 2;
            out = Put(out, 0xFFFD);
        }
    }
    // Text already converted is returned first; a failure shows as -1 only on a call that has
    // nothing to write.
    if (out != buffer) return out - buffer;
    return failed_ ? -1 : 0;
}
