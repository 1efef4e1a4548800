#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "byte_stream.h"
#include "classify_line.h"
#include "convert_progress.h"
#include "field_value.h"
#include "scan_kernels.h"

// Streams a hotlist and classifies its lines one at a time.
// CR bytes are dropped, a 0x1A byte ends the input, and a NUL byte ends a
// line's text. A line is never split, whatever its length: only field values
// are kept, so memory grows with the longest value (escaped, six times it at
// worst), not with the file.
//
// The input is read in blocks into one buffer, and the line feeds of a few
// kilobytes at a time are listed. Each line, whole in the buffer or read
// across blocks, is met the same way: its head (LineHead) is gathered and
// classified by ClassifyLine, and a field's value is the head's bytes after
// its keyword followed by the rest of the line's text.
class HotlistReader {
public:
    // progress, if set, hears of every block read and may cancel.
    HotlistReader(ByteSource& source, const ConvertProgress& progress);
    HotlistReader(const HotlistReader&) = delete;
    HotlistReader& operator=(const HotlistReader&) = delete;

    // Sets line to the next record start or folder end; false once the input
    // is exhausted. Field lines are taken in passing: their values replace
    // Name() or Url().
    bool Next(LineClass& line);

    enum class Ending {
        InputEnd,   // the input's end, or a 0x1A byte
        ReadFailed, // the line being read is dropped
        Cancelled,  // by the progress callback
    };
    // Why Next() found no more lines.
    Ending HowItEnded() const;

    // The values of the last name field and URL field read, empty before the
    // first, as the page writes them: escaped when read, once, and held here,
    // so that nothing is copied or allocated per line.
    const FieldValue& Name() const { return name_; }
    const FieldValue& Url() const { return url_; }

private:
    // The stretch of the buffer whose line feeds are listed at a time: small
    // enough for the list and the text to stay in the nearest cache.
    static constexpr std::size_t kWindow = 4096;
    static constexpr int kEndOfInput = -1;

    // The roads of a line: whole in the buffer with a plain head (inline,
    // nearly every line), whole with a CR or NUL in its head, and across
    // blocks, byte by byte.
    LineClass WholeLine(const char* line, const char* lineFeed);
    LineClass OddWholeLine(const char* line, const char* lineFeed);
    bool LineAcrossBlocks(LineClass& line);
    // Lists the line feeds of the next stretch of the buffer; false if it is
    // all listed.
    bool ListNextStretch();

    // A whole line whose head is its first bytes as they stand, and whose
    // text ends at textEnd (its line feed, a NUL or the end of its head).
    LineClass TakeLine(const LineHead& head, const char* line, const char* textEnd);
    FieldValue& Field(LineClass field) { return field == LineClass::NameField ? name_ : url_; }
    // Starts a field's value with the head's bytes after the keyword; the
    // rest of the line's text follows.
    void StartValue(FieldValue& value, const LineHead& head, LineClass field);

    bool Refill();
    int GetByte();
    void AppendRestOfLine();
    void SkipRestOfLine();

    ByteSource& source_;
    const ConvertProgress& progress_;
    const ScanKernels& kernels_;
    std::optional<std::uint64_t> total_;
    std::uint64_t bytesRead_ = 0;
    const std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<std::uint32_t[]> lineFeeds_; // offsets in buffer_, of one stretch
    const char* next_;    // the next line's start
    const char* end_;     // the end of the input in the buffer
    const char* scanned_; // line feeds before this are listed
    const std::uint32_t* nextFeed_ = nullptr; // the next listed line feed
    const std::uint32_t* feedEnd_ = nullptr;
    bool lastBuffer_ = false; // end of file or 0x1A seen: read no more
    bool readFailed_ = false;
    bool cancelled_ = false;
    FieldValue name_;
    FieldValue url_;
    // A value read across blocks: it replaces its field only once the whole
    // line is read.
    FieldValue partial_;
};

namespace line_head {

// Eight bytes as one number, first byte lowest, as Pack builds them.
inline std::uint64_t Load8(const char* p)
{
    std::uint64_t packed;
    std::memcpy(&packed, p, 8);
    if constexpr (std::endian::native == std::endian::big) packed = __builtin_bswap64(packed);
    return packed;
}

// The high bit of each byte of packed that equals c, exact up to the first
// such byte (a borrow can also mark bytes after it).
inline std::uint64_t BytesEqual(std::uint64_t packed, char c)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t x = packed ^ (kOnes * static_cast<unsigned char>(c));
    return (x - kOnes) & ~x & kHighs;
}

} // namespace line_head

inline bool IsRecordLine(LineClass line)
{
    return line == LineClass::FolderStart || line == LineClass::LinkStart || line == LineClass::FolderEnd;
}

inline bool HotlistReader::Next(LineClass& line)
{
    for (;;) {
        // Kept in registers over the run of lines that start no record.
        const char* const buffer = buffer_.get();
        const std::uint32_t* feed = nextFeed_;
        const std::uint32_t* const feedEnd = feedEnd_;
        const char* start = next_;
        while (feed != feedEnd) {
            const char* const lineFeed = buffer + *feed++;
            line = WholeLine(start, lineFeed);
            start = lineFeed + 1;
            if (IsRecordLine(line)) {
                nextFeed_ = feed;
                next_ = start;
                return true;
            }
        }
        nextFeed_ = feed;
        next_ = start;
        if (ListNextStretch()) continue;
        const bool read = LineAcrossBlocks(line);
        scanned_ = next_; // the buffer's lines from here on are not listed yet
        if (!read) return false;
        if (IsRecordLine(line)) return true;
    }
}

// The first two bytes that send a line to have its head gathered: those
// that may begin a keyword test, and a CR or NUL, which moves or cuts the
// head. For the others, which are the head's first two bytes, the line is
// ignored.
inline constexpr FirstTwoBytes kWorthAHead = [] {
    FirstTwoBytes bytes = kKeywordStarts;
    for (const unsigned char c : {'\r', '\0'}) bytes.first[c] = bytes.second[c] = true;
    return bytes;
}();

// A line that lies whole in the buffer: its head is its first bytes as they
// stand, up to the first CR, NUL or line feed among them, unless that is a
// CR that other bytes follow: a CR that the head must skip.
inline LineClass HotlistReader::WholeLine(const char* line, const char* lineFeed)
{
    using namespace line_head;
    // Most lines are ignored for their first two bytes alone. For an empty
    // line the second is the next line's first, which at worst costs a look.
    if (!kWorthAHead.first[static_cast<unsigned char>(line[0])] &&
        !kWorthAHead.second[static_cast<unsigned char>(line[1])])
        return LineClass::Ignored;
    const std::uint64_t raw = Load8(line); // the buffer has readable bytes past its end
    const std::uint64_t stops =
        (BytesEqual(raw, '\r') | BytesEqual(raw, '\0') | BytesEqual(raw, '\n')) & Low(LineHead::kLength);
    if (stops == 0) return TakeLine(LineHead{raw & Low(LineHead::kLength), LineHead::kLength}, line, lineFeed);
    const std::size_t length = static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    if (line[length] == '\r' && line + length + 1 != lineFeed) [[unlikely]]
        return OddWholeLine(line, lineFeed);
    // The text ends within the head: at a NUL, or at the line's end.
    return TakeLine(LineHead{raw & Low(length), length}, line, line + length);
}

inline LineClass HotlistReader::TakeLine(const LineHead& head, const char* line, const char* textEnd)
{
    const LineClass meaning = ClassifyLine(head);
    if (meaning == LineClass::NameField || meaning == LineClass::UrlField) {
        // The value is the line's text from the end of the keyword on: the
        // head's last bytes, then the rest.
        if (textEnd[-1] == '\r') --textEnd; // spares the kernel the usual CR
        FieldValue& value = Field(meaning);
        value.Clear();
        kernels_.appendValue(value, line + ValueOffset(meaning), textEnd);
    }
    return meaning;
}
