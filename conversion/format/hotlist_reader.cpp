#include "hotlist_reader.h"

#include <algorithm>

#include "block_size.h"

namespace {

// A hotlist ends at its first end mark, whatever follows.
constexpr char kEndOfFileMark = 0x1A;

} // namespace

HeadAfterCr GatherHeadAfterCr(LineHead head, const char* p)
{
    bool textEnded = false;
    std::size_t inPlace;
    const char* const stop = GatherHead(head, textEnded, inPlace, p);
    return {head, stop, textEnded};
}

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

void HotlistReader::StartValueFromHead(FieldValue& value, LineHead head, std::size_t offset)
{
    char* const start = value.Room(kMaxGrowth * LineHead::kLength);
    char* out = start;
    for (std::size_t i = offset; i < head.length; ++i) out = PutWrittenAs(out, static_cast<char>(head.bytes >> (8 * i)));
    value.Grow(static_cast<std::size_t>(out - start));
}

bool HotlistReader::LineAcrossRefills(LineClass& line)
{
    // The line so far. Its value goes to partial_, which replaces its field
    // only once the line has ended.
    LineHead head;
    bool textEnded = false;
    bool classified = false;
    LineClass meaning = LineClass::Ignored;
    // Takes the next piece of the line, [p, end), end holding a line feed;
    // last if the line ends there.
    const auto take = [&](const char* p, const char* end, bool last) {
        if (!classified) {
            std::size_t inPlace;
            p = GatherHead(head, textEnded, inPlace, p);
            if (head.length < LineHead::kLength && !textEnded && !last) return; // the head goes on
            classified = true;
            meaning = ClassifyLine(head);
            if (IsField(meaning)) p = StartValue(partial_, head, meaning, textEnded, inPlace, p);
        }
        if (IsField(meaning) && !textEnded) textEnded = !AppendValue(partial_, p, end);
    };

    bool any = false; // an empty rest before the input's end is no line
    bool ended = false;
    for (;;) {
        if (next_ != end_) {
            any = true;
            take(next_, end_, false);
            next_ = end_;
        }
        if (!Refill()) break;
        if (const void* found = std::memchr(next_, '\n', static_cast<std::size_t>(end_ - next_))) {
            const char* const lineFeed = static_cast<const char*>(found);
            any = true;
            take(next_, lineFeed, true);
            ended = true;
            next_ = lineFeed + 1;
            break;
        }
    }
    scanned_ = next_; // the buffer's lines from here on are not listed yet
    // A line cut short by a failed read or a cancel is dropped, like everything after it.
    if (!any || cancelled_ || readFailed_) return false;
    if (!ended) {
        // The input ended within the line: it ends there.
        // An empty last piece, readable as the gatherer reads.
        static constexpr char kLineFeed[8] = "\n";
        take(kLineFeed, kLineFeed, true);
    }
    if (IsField(meaning)) Field(meaning).swap(partial_);
    line = meaning;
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
    // The buffer is about to change under the values lent from it.
    name_.Keep(kernels_);
    url_.Keep(kernels_);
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
    // Ends the buffer's last piece of a line, as the head's gatherer wants;
    // the block's padding has room for it.
    buffer[end_ - buffer] = '\n';
    return end_ != buffer;
}
