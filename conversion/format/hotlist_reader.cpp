#include "hotlist_reader.h"

#include <algorithm>

#include "block_size.h"

namespace {

// A hotlist ends at its first end mark, whatever follows.
constexpr char kEndOfFileMark = 0x1A;

} // namespace

HotlistReader::HotlistReader(ByteSource& source, const ConvertProgress& progress)
    : source_(source),
      progress_(progress),
      kernels_(ActiveScanKernels()),
      total_(source.TotalBytes()),
      capacity_(BlockSizeFor(total_)),
      buffer_(NewInputBlock(capacity_)),
      lineFeeds_(new std::uint32_t[kWindow + kLineFeedSlack]),
      next_(buffer_.get()),
      end_(buffer_.get()),
      scanned_(buffer_.get())
{
}

HotlistReader::Ending HotlistReader::HowItEnded() const
{
    if (cancelled_) return Ending::Cancelled;
    if (readFailed_) return Ending::ReadFailed;
    return Ending::InputEnd;
}

bool HotlistReader::ListNextStretch()
{
    if (scanned_ == end_) return false;
    const char* const buffer = buffer_.get();
    const std::size_t from = static_cast<std::size_t>(scanned_ - buffer);
    const std::size_t to = std::min(from + kWindow, static_cast<std::size_t>(end_ - buffer));
    nextFeed_ = lineFeeds_.get();
    feedEnd_ = nextFeed_ + kernels_.findLineFeeds(buffer, from, to, lineFeeds_.get());
    scanned_ = buffer + to;
    return true;
}

// A whole line with a CR among its first bytes: its head is gathered byte
// by byte.
LineClass HotlistReader::OddWholeLine(const char* line, const char* lineFeed)
{
    LineHead head;
    const char* p = line;
    bool textEnded = false;
    while (head.length < LineHead::kLength && p != lineFeed) {
        const char c = *p++;
        if (c == '\r') continue;
        if (c == '\0') {
            textEnded = true;
            break;
        }
        head.Add(c);
    }
    const LineClass meaning = ClassifyLine(head);
    if (meaning == LineClass::NameField || meaning == LineClass::UrlField) {
        FieldValue& value = Field(meaning);
        StartValue(value, head, meaning);
        if (!textEnded) kernels_.appendValue(value, p, lineFeed);
    }
    return meaning;
}

void HotlistReader::StartValue(FieldValue& value, const LineHead& head, LineClass field)
{
    value.Clear();
    const std::size_t offset = ValueOffset(field);
    if (head.length <= offset) return;
    char bytes[8];
    for (std::size_t i = 0; i < head.length; ++i) bytes[i] = static_cast<char>(head.bytes >> (8 * i));
    PlainScanKernels().appendValue(value, bytes + offset, bytes + head.length);
}

// The slow road, byte by byte across refills: a line that runs past the
// buffer, or the input's end.
bool HotlistReader::LineAcrossBlocks(LineClass& line)
{
    enum class HeadStop { Full, LineFeed, Nul, EndOfInput };
    LineHead head;
    HeadStop stop = HeadStop::Full;
    bool anyByte = false;
    while (head.length < LineHead::kLength) {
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
        head.Add(static_cast<char>(c));
    }
    if (!anyByte) return false;

    line = ClassifyLine(head);
    const bool field = line == LineClass::NameField || line == LineClass::UrlField;
    if (field) StartValue(partial_, head, line);
    if (stop == HeadStop::Full && field) {
        AppendRestOfLine();
    } else if (stop == HeadStop::Full || stop == HeadStop::Nul) {
        SkipRestOfLine();
    }
    // A line cut short by a failed read or a cancel is dropped, like everything after it.
    if (cancelled_ || readFailed_) return false;
    if (field) Field(line).swap(partial_);
    return true;
}

bool HotlistReader::Refill()
{
    if (lastBuffer_) return false;
    if (progress_ && !progress_(source_.InputBytesRead().value_or(bytesRead_), total_)) {
        cancelled_ = true;
        lastBuffer_ = true;
        return false;
    }
    char* const buffer = buffer_.get();
    const std::ptrdiff_t count = source_.ReadSome(buffer, capacity_);
    next_ = buffer;
    end_ = buffer;
    if (count <= 0) {
        readFailed_ = count < 0;
        lastBuffer_ = true;
        return false;
    }
    bytesRead_ += static_cast<std::uint64_t>(count);
    end_ = buffer + count;
    if (const void* mark = std::memchr(buffer, kEndOfFileMark, static_cast<std::size_t>(count))) {
        end_ = static_cast<const char*>(mark);
        lastBuffer_ = true;
    }
    return end_ != buffer;
}

int HotlistReader::GetByte()
{
    if (next_ == end_ && !Refill()) return kEndOfInput;
    return static_cast<unsigned char>(*next_++);
}

void HotlistReader::AppendRestOfLine()
{
    while (next_ != end_ || Refill()) {
        const char* const start = next_;
        const char* const lineFeed = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end_ - start)));
        const char* const stop = lineFeed != nullptr ? lineFeed : end_;
        next_ = stop;
        if (!kernels_.appendValue(partial_, start, stop)) {
            SkipRestOfLine();
            return;
        }
        if (lineFeed != nullptr) {
            ++next_;
            return;
        }
    }
}

void HotlistReader::SkipRestOfLine()
{
    while (next_ != end_ || Refill()) {
        if (const void* lineFeed = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_))) {
            next_ = static_cast<const char*>(lineFeed) + 1;
            return;
        }
        next_ = end_;
    }
}
