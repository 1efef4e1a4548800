#include "hotlist_reader.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "byte_scan.h"
#include "scan_path.h"

namespace {

constexpr char kEndOfFileMark = 0x1A;

// Up to eight bytes read as one little-endian number, so that a keyword
// test is one comparison.
constexpr std::uint64_t Pack(std::string_view bytes)
{
    std::uint64_t packed = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) packed = packed << 8 | static_cast<unsigned char>(bytes[i]);
    return packed;
}

// The low `bytes` bytes, for bytes of at most seven.
constexpr std::uint64_t Low(std::size_t bytes)
{
    return (std::uint64_t{1} << (8 * bytes)) - 1;
}

constexpr std::uint64_t kFolderStart = Pack("#FOLDER");
constexpr std::uint64_t kLinkStart = Pack("#URL");
constexpr std::uint64_t kNameField = Pack("NAME=");
constexpr std::uint64_t kUrlField = Pack("URL=");

// Eight bytes as one number, first byte lowest, as Pack builds them.
std::uint64_t Load8(const char* p)
{
    std::uint64_t packed;
    std::memcpy(&packed, p, 8);
    if constexpr (std::endian::native == std::endian::big) packed = __builtin_bswap64(packed);
    return packed;
}

// True if any of the first `bytes` (at most seven) of packed is a CR or a NUL.
// The test can also fire on a byte after a true find, never before one.
bool HeadHasCrOrNul(std::uint64_t packed, std::size_t bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t crs = packed ^ (kOnes * '\r');
    return (((packed - kOnes) & ~packed) | ((crs - kOnes) & ~crs)) & kHighs & Low(bytes);
}

} // namespace

HotlistReader::HotlistReader(ByteSource& source, const ConvertProgress& progress)
    : source_(source),
      progress_(progress),
      findLineFeeds_(LineFeedFinderFor(ActiveScanPath())),
      plain_(ActiveScanPath() == ScanPath::Plain),
      total_(source.TotalBytes()),
      buffer_(new char[kCapacity + kPadding]()),
      lineFeeds_(new std::uint32_t[kWindow + kLineFeedSlack])
{
}

LineClass HotlistReader::Next()
{
    for (;;) {
        if (nextFeed_ == feedCount_) {
            if (scanned_ < end_) {
                // List the line feeds of the next stretch of the buffer.
                const std::size_t to = end_ - scanned_ > kWindow ? scanned_ + kWindow : end_;
                feedCount_ = findLineFeeds_(buffer_.get(), scanned_, to, lineFeeds_.get());
                nextFeed_ = 0;
                scanned_ = to;
                continue;
            }
            // No whole line is left in the buffer.
            const LineClass line = LineAcrossBuffers();
            scanned_ = pos_;
            if (line != LineClass::Ignored) return line;
            continue;
        }
        const char* const line = buffer_.get() + pos_;
        const std::uint32_t lineFeed = lineFeeds_[nextFeed_++];
        pos_ = lineFeed + 1;
        const LineClass meaning = WholeLine(line, buffer_.get() + lineFeed);
        if (meaning != LineClass::Ignored) return meaning;
    }
}

inline bool HotlistReader::AppendText(const char* begin, const char* end)
{
    return byte_scan::AppendText(value_, begin, end, plain_);
}

// A line that lies whole in the buffer. Its head is usually its first bytes
// as they stand, with at most the CR of its CR LF after them.
inline LineClass HotlistReader::WholeLine(const char* line, const char* lineFeed)
{
    const char* end = lineFeed;
    if (end != line && end[-1] == '\r') --end;
    const std::size_t length = static_cast<std::size_t>(end - line);
    const std::size_t headLength = length < kHeadLength ? length : kHeadLength;
    const std::uint64_t packed = Load8(line);
    if (HeadHasCrOrNul(packed, headLength)) return OddLine(line, lineFeed);
    const std::uint64_t head = packed & Low(headLength);
    // A keyword matches only where the line is long enough: the bytes after
    // the head's length are zero, and no keyword byte is.
    if ((head & Low(7)) == kFolderStart) return LineClass::FolderStart;
    if ((head & Low(4)) == kLinkStart) return LineClass::LinkStart;
    // Fields skip exactly one leading byte, whatever it is.
    const std::uint64_t afterFirst = head >> 8;
    if ((afterFirst & Low(5)) == kNameField) {
        value_.Clear();
        AppendText(line + 6, end);
        return LineClass::NameField;
    }
    if ((afterFirst & Low(4)) == kUrlField) {
        value_.Clear();
        AppendText(line + 5, end);
        return LineClass::UrlField;
    }
    if ((head & 0xFF) == '-') return LineClass::FolderEnd;
    return LineClass::Ignored;
}

// A whole line with a CR or a NUL among its first bytes.
LineClass HotlistReader::OddLine(const char* line, const char* lineFeed)
{
    char head[8] = {};
    std::size_t length = 0;
    const char* p = line;
    while (length < kHeadLength && p != lineFeed) {
        const char c = *p++;
        if (c == '\r') continue;
        if (c == '\0') return Classify(head, length);
        head[length++] = c;
    }
    const LineClass meaning = Classify(head, length);
    if (meaning == LineClass::NameField || meaning == LineClass::UrlField) AppendText(p, lineFeed);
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
        value_.Assign(head + 6, length - 6);
        return LineClass::NameField;
    }
    if (length >= 5 && (afterFirst & Low(4)) == kUrlField) {
        value_.Assign(head + 5, length - 5);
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
    const std::ptrdiff_t count = source_.ReadSome(buffer_.get(), kCapacity);
    pos_ = 0;
    end_ = 0;
    if (count <= 0) {
        readFailed_ = count < 0;
        lastBuffer_ = true;
        return false;
    }
    bytesRead_ += static_cast<std::uint64_t>(count);
    end_ = static_cast<std::size_t>(count);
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
        if (!AppendText(start, stop)) {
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
