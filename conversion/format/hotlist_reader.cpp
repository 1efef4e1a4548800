#include "hotlist_reader.h"

#include "block_size.h"
#include "scan_path.h"

using namespace hotlist_head;

HotlistReader::HotlistReader(ByteSource& source, const ConvertProgress& progress)
    : source_(source),
      progress_(progress),
      findLineFeeds_(LineFeedFinderFor(ActiveScanPath())),
      appendField_(ValueKernelsFor(ActiveScanPath()).appendField),
      total_(source.TotalBytes()),
      capacity_(BlockSizeFor(total_)),
      buffer_(NewInputBlock(capacity_)),
      scannedSource_(dynamic_cast<ScannedBlockSource*>(&source)),
      lineFeeds_(new std::uint32_t[scannedSource_ ? capacity_ + kLineFeedSlack : kWindow + kLineFeedSlack])
{
}

LineClass HotlistReader::NextStretch()
{
    if (scanned_ < end_ && scannedSource_) {
        // The block's line feeds came listed; those before scanned_ end
        // the line read across the refill.
        const std::uint32_t* feed = lineFeeds_.get();
        const std::uint32_t* const last = feed + listed_;
        while (feed != last && *feed < scanned_) ++feed;
        nextFeed_ = feed;
        feedEnd_ = last;
        scanned_ = end_;
        return LineClass::Ignored;
    }
    if (scanned_ < end_) {
        const std::size_t to = end_ - scanned_ > kWindow ? scanned_ + kWindow : end_;
        nextFeed_ = lineFeeds_.get();
        feedEnd_ = nextFeed_ + findLineFeeds_(buffer_.get(), scanned_, to, lineFeeds_.get());
        scanned_ = to;
        return LineClass::Ignored;
    }
    const LineClass line = LineAcrossBuffers();
    scanned_ = pos_;
    return line;
}

// A whole line with a CR among its first bytes: its head is gathered byte by
// byte.
LineClass HotlistReader::OddLine(const char* line, const char* lineFeed)
{
    char head[8] = {};
    std::size_t length = 0;
    const char* p = line;
    while (length < kHeadLength && p != lineFeed) {
        const char c = *p++;
        if (c == '\r') continue;
        if (c == '\0') {
            const LineClass meaning = Classify(head, length);
            if (meaning == LineClass::NameField || meaning == LineClass::UrlField) Field(meaning).swap(partial_);
            return meaning;
        }
        head[length++] = c;
    }
    const LineClass meaning = Classify(head, length);
    if (meaning == LineClass::NameField || meaning == LineClass::UrlField) {
        FieldValue& value = Field(meaning);
        value.swap(partial_);
        AppendText(value, p, lineFeed);
    }
    return meaning;
}

LineClass HotlistReader::Classify(const char* head, std::size_t length)
{
    if (length == 0) return LineClass::Ignored;
    const std::uint64_t packed = Load8(head) & Low(length);
    const std::uint64_t afterFirst = packed >> 8;
    if (length >= 7 && (packed & Low(7)) == kFolderStart) return LineClass::FolderStart;
    if (length >= 4 && (packed & Low(4)) == kLinkStart) return LineClass::LinkStart;
    if (length >= 6 && (afterFirst & Low(5)) == kNameField) {
        partial_.Clear();
        PlainValueKernels().appendField(partial_, head + 6, head + length);
        return LineClass::NameField;
    }
    if (length >= 5 && (afterFirst & Low(4)) == kUrlField) {
        partial_.Clear();
        PlainValueKernels().appendField(partial_, head + 5, head + length);
        return LineClass::UrlField;
    }
    if (head[0] == '-') return LineClass::FolderEnd;
    return LineClass::Ignored;
}

// The slow road, byte by byte across refills: a line that runs past the
// buffer, or the input's end.
LineClass HotlistReader::LineAcrossBuffers()
{
    char head[8] = {};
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
    if (!anyByte) return cancelled_ ? LineClass::Cancelled : readFailed_ ? LineClass::ReadError : LineClass::End;

    const LineClass line = Classify(head, length);
    const bool field = line == LineClass::NameField || line == LineClass::UrlField;
    if (stop == HeadStop::Full && field) {
        AppendRestOfLine();
    } else if (stop == HeadStop::Full || stop == HeadStop::Nul) {
        SkipRestOfLine();
    }
    // A line cut short by a failed read or a cancel is dropped, like everything after it.
    if (cancelled_) return LineClass::Cancelled;
    if (readFailed_) return LineClass::ReadError;
    if (field) Field(line).swap(partial_);
    return line;
}

bool HotlistReader::Refill()
{
    if (lastBuffer_) return false;
    if (progress_ && !progress_(bytesRead_, total_)) {
        cancelled_ = true;
        lastBuffer_ = true;
        return false;
    }
    const std::ptrdiff_t count =
        scannedSource_ ? scannedSource_->ReadScanned(buffer_, lineFeeds_, listed_) : source_.ReadSome(buffer_.get(), capacity_);
    pos_ = 0;
    end_ = 0;
    if (count <= 0) {
        readFailed_ = count < 0;
        lastBuffer_ = true;
        return false;
    }
    bytesRead_ += static_cast<std::uint64_t>(count);
    end_ = static_cast<std::size_t>(count);
    if (scannedSource_) return true; // cut at the end mark already
    if (const void* mark = std::memchr(buffer_.get(), kEndOfFileMark, end_)) {
        end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_.get());
        lastBuffer_ = true;
    }
    return end_ > 0;
}

int HotlistReader::GetByte()
{
    if (pos_ == end_ && !Refill()) return kEndOfInput;
    return static_cast<unsigned char>(buffer_[pos_++]);
}

void HotlistReader::AppendRestOfLine()
{
    while (pos_ != end_ || Refill()) {
        const char* const start = buffer_.get() + pos_;
        const char* const limit = buffer_.get() + end_;
        const char* const lineFeed = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(limit - start)));
        const char* const stop = lineFeed != nullptr ? lineFeed : limit;
        pos_ = static_cast<std::size_t>(stop - buffer_.get());
        if (!AppendText(partial_, start, stop)) {
            SkipRestOfLine();
            return;
        }
        if (lineFeed != nullptr) {
            ++pos_;
            return;
        }
    }
}

void HotlistReader::SkipRestOfLine()
{
    while (pos_ != end_ || Refill()) {
        const char* const start = buffer_.get() + pos_;
        if (const void* lineFeed = std::memchr(start, '\n', end_ - pos_)) {
            pos_ = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - buffer_.get()) + 1;
            return;
        }
        pos_ = end_;
    }
}
