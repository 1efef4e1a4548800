#include "hotlist_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr char kEndOfFileMark = 0x1A;

bool HasAt(const char* head, std::size_t length, std::size_t offset, const char* keyword)
{
    const std::size_t keywordLength = std::strlen(keyword);
    return length >= offset + keywordLength && std::memcmp(head + offset, keyword, keywordLength) == 0;
}

} // namespace

HotlistReader::HotlistReader(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

bool HotlistReader::Refill()
{
    if (lastBuffer_) return false;
    ssize_t count;
    do {
        count = ::read(fd_, buffer_.get(), kCapacity);
    } while (count < 0 && errno == EINTR);
    pos_ = 0;
    end_ = 0;
    if (count <= 0) {
        readFailed_ = count < 0;
        lastBuffer_ = true;
        return false;
    }
    end_ = static_cast<std::size_t>(count);
    if (const void* mark = std::memchr(buffer_.get(), kEndOfFileMark, end_)) {
        end_ = static_cast<const char*>(mark) - buffer_.get();
        lastBuffer_ = true;
    }
    return end_ > 0;
}

int HotlistReader::GetByte()
{
    if (pos_ == end_ && !Refill()) return kEndOfInput;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

LineClass HotlistReader::Next()
{
    for (;;) {
        // The first text bytes of the line decide what it is.
        char head[kHeadLength];
        std::size_t length = 0;
        HeadStop stop = HeadStop::Full;
        bool anyByte = false;
        while (length < kHeadLength) {
            const int c = GetByte();
            if (c == kEndOfInput) {
                stop = HeadStop::EndOfInput;
                break;
            }
            anyByte = true;
            if (c == '\n') {
                stop = HeadStop::LineFeed;
                break;
            }
            if (c == '\r') continue;
            if (c == '\0') {
                stop = HeadStop::Nul;
                break;
            }
            head[length++] = static_cast<char>(c);
        }
        if (stop == HeadStop::EndOfInput && !anyByte) return readFailed_ ? LineClass::ReadError : LineClass::End;

        lineEndedInput_ = stop == HeadStop::EndOfInput;
        LineClass result = LineClass::End; // stands for "ignored" until the tests pass
        bool ignored = length == 0;
        if (ignored) {
        } else if (HasAt(head, length, 0, "#FOLDER")) {
            result = LineClass::FolderStart;
        } else if (HasAt(head, length, 0, "#URL")) {
            result = LineClass::LinkStart;
        } else if (HasAt(head, length, 1, "NAME=")) {
            result = LineClass::NameField;
            value_.assign(head + 6, length - 6);
        } else if (HasAt(head, length, 1, "URL=")) {
            result = LineClass::UrlField;
            value_.assign(head + 5, length - 5);
        } else if (head[0] == '-') {
            result = LineClass::FolderEnd;
        } else {
            ignored = true;
        }

        const bool field = result == LineClass::NameField || result == LineClass::UrlField;
        if (stop == HeadStop::Full && field) {
            AppendRestOfLine();
        } else if (stop == HeadStop::Full || stop == HeadStop::Nul) {
            SkipRestOfLine();
        }
        // A line cut short by a failed read is dropped, like everything after it.
        if (lineEndedInput_ && readFailed_) return LineClass::ReadError;
        if (!ignored) return result;
    }
}

void HotlistReader::AppendRestOfLine()
{
    for (;;) {
        if (pos_ == end_ && !Refill()) {
            lineEndedInput_ = true;
            return;
        }
        const char* const start = buffer_.get() + pos_;
        const char* const limit = buffer_.get() + end_;
        const char* const lineFeed = static_cast<const char*>(std::memchr(start, '\n', limit - start));
        const char* const stop = lineFeed != nullptr ? lineFeed : limit;
        const char* run = start;
        for (const char* p = start; p != stop; ++p) {
            if (*p == '\r') {
                value_.append(run, p - run);
                run = p + 1;
            } else if (*p == '\0') {
                value_.append(run, p - run);
                pos_ = p - buffer_.get();
                SkipRestOfLine();
                return;
            }
        }
        value_.append(run, stop - run);
        if (lineFeed != nullptr) {
            pos_ = lineFeed - buffer_.get() + 1;
            return;
        }
        pos_ = end_;
    }
}

void HotlistReader::SkipRestOfLine()
{
    for (;;) {
        if (pos_ == end_ && !Refill()) {
            lineEndedInput_ = true;
            return;
        }
        const char* const start = buffer_.get() + pos_;
        if (const void* lineFeed = std::memchr(start, '\n', end_ - pos_)) {
            pos_ = static_cast<const char*>(lineFeed) - buffer_.get() + 1;
            return;
        }
        pos_ = end_;
    }
}
