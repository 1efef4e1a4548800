#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "byte_stream.h"
#include "convert_progress.h"
#include "field_value.h"
#include "line_feeds.h"
#include "scanned_blocks.h"
#include "value_kernels.h"

// What a line of a hotlist means.
enum class LineClass {
    // Next() takes these in passing and never returns one.
    Ignored, // empty or without meaning
    NameField,
    UrlField,
    // What Next() returns.
    FolderStart,
    LinkStart,
    FolderEnd,
    End,       // the input is exhausted: its end or a 0x1A byte
    ReadError, // reading failed; the line being read is dropped
    Cancelled, // the progress callback asked to stop
};

// Streams a hotlist and classifies its lines one at a time.
// CR bytes are dropped, a 0x1A byte ends the input, and a NUL byte ends a
// line's text. A line is never split, whatever its length: only field values
// are kept, so memory grows with the longest value (escaped, six times it at
// worst), not with the file.
//
// The input is read in blocks into one buffer. The line feeds of a few
// kilobytes at a time are found with vector compares and listed (or come
// listed with each block, from a ScannedBlockSource), and the lines between
// them are classified from their first eight bytes; a line that runs past
// the buffer takes a slower road across the reads.
class HotlistReader {
public:
    // progress, if set, hears of every block read and may cancel.
    HotlistReader(ByteSource& source, const ConvertProgress& progress);
    HotlistReader(const HotlistReader&) = delete;
    HotlistReader& operator=(const HotlistReader&) = delete;

    // The next record start, folder end, or the end of the input. Field lines
    // are taken in passing: their values replace Name() or Url(). Inline,
    // with its common case: the conversion calls it for every record.
    LineClass Next();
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
    // Long enough for the longest keyword test: "#FOLDER", or a byte and "NAME=".
    static constexpr std::size_t kHeadLength = 7;

    enum class HeadStop { Full, LineFeed, Nul, EndOfInput };
    // Lists the line feeds of the next stretch of the buffer, or, with none
    // left there, reads the line that runs past it; Ignored if that line means
    // nothing.
    LineClass NextStretch();
    LineClass WholeLine(const char* line, const char* lineFeed);
    LineClass OddLine(const char* line, const char* lineFeed);
    // Reads the first length bytes at head, which has eight readable; sets
    // partial_ to the part of a field's value that lies in the head.
    LineClass Classify(const char* head, std::size_t length);
    FieldValue& Field(LineClass field) { return field == LineClass::NameField ? name_ : url_; }
    LineClass LineAcrossBuffers();
    // Appends a field's text to value as the page writes it; false once a
    // NUL has cut it.
    bool AppendText(FieldValue& value, const char* begin, const char* end) { return appendField_(value, begin, end); }
    bool Refill();
    int GetByte();
    void AppendRestOfLine();
    void SkipRestOfLine();

    ByteSource& source_;
    const ConvertProgress& progress_;
    const LineFeedFinder findLineFeeds_;
    decltype(ValueKernels::appendField) const appendField_;
    std::optional<std::uint64_t> total_;
    std::uint64_t bytesRead_ = 0;
    const std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    // Where the blocks come scanned, else null.
    ScannedBlockSource* const scannedSource_;
    // Offsets in buffer_: of a stretch, or of the whole block where it came
    // scanned (listed_ of them).
    std::unique_ptr<std::uint32_t[]> lineFeeds_;
    std::size_t listed_ = 0;
    std::size_t pos_ = 0;       // the next line's start
    std::size_t end_ = 0;       // the end of the input in the buffer
    std::size_t scanned_ = 0;   // line feeds before this are listed
    const std::uint32_t* nextFeed_ = nullptr; // the next listed line feed
    const std::uint32_t* feedEnd_ = nullptr;
    bool lastBuffer_ = false; // end of file or 0x1A seen: read no more
    bool readFailed_ = false;
    bool cancelled_ = false;
    FieldValue name_;
    FieldValue url_;
    // A value read across the buffer's refills: it replaces its field only
    // once the whole line is read.
    FieldValue partial_;
};

namespace hotlist_head {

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
inline std::uint64_t Load8(const char* p)
{
    std::uint64_t packed;
    std::memcpy(&packed, p, 8);
    if constexpr (std::endian::native == std::endian::big) packed = __builtin_bswap64(packed);
    return packed;
}

// Which first and second bytes of a line can make it mean something: '#' and
// '-' first, 'N' and 'U' second (after the one byte that a field skips), and a
// CR or a NUL in either place, which moves or cuts the rest. A line whose
// first two bytes are none of these is ignored, whatever follows.
struct Telling {
    bool first[256];
    bool second[256];
};

constexpr Telling MakeTelling()
{
    Telling telling{};
    for (unsigned char c : {'#', '-', '\r', '\0'}) telling.first[c] = true;
    for (unsigned char c : {'N', 'U', '\r', '\0'}) telling.second[c] = true;
    return telling;
}

inline constexpr Telling kTelling = MakeTelling();

// True if any of the first `bytes` (at most seven) of packed is a CR. The
// test can also fire on a byte after a true find, never before one.
inline bool HasCr(std::uint64_t packed, std::size_t bytes)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101;
    constexpr std::uint64_t kHighs = 0x8080808080808080;
    const std::uint64_t crs = packed ^ (kOnes * '\r');
    return ((crs - kOnes) & ~crs) & kHighs & Low(bytes);
}

} // namespace hotlist_head

inline LineClass HotlistReader::Next()
{
    for (;;) {
        // Kept in registers over the run of lines that mean nothing.
        const char* const buffer = buffer_.get();
        const std::uint32_t* feed = nextFeed_;
        const std::uint32_t* const feedEnd = feedEnd_;
        const char* line = buffer + pos_;
        while (feed != feedEnd) {
            const char* const lineFeed = buffer + *feed++;
            const LineClass meaning = WholeLine(line, lineFeed);
            line = lineFeed + 1;
            if (meaning > LineClass::UrlField) {
                nextFeed_ = feed;
                pos_ = static_cast<std::size_t>(line - buffer);
                return meaning;
            }
        }
        nextFeed_ = feed;
        pos_ = static_cast<std::size_t>(line - buffer);
        const LineClass meaning = NextStretch();
        if (meaning > LineClass::UrlField) return meaning;
    }
}

// A line that lies whole in the buffer. A keyword that its bytes show as they
// stand is the line's meaning: keywords hold no CR, NUL or line feed, so the
// line reaches past them and its text starts with them. Only a CR among its
// first bytes, other than that of its CR LF, can hide a keyword; such a line
// takes the longer way.
inline LineClass HotlistReader::WholeLine(const char* line, const char* lineFeed)
{
    using namespace hotlist_head;
    // Most lines are told apart by their first two bytes alone. For an empty
    // line the second is the next line's first, which at worst sends it the
    // longer way.
    const unsigned char first = static_cast<unsigned char>(line[0]);
    if (!kTelling.first[first] && !kTelling.second[static_cast<unsigned char>(line[1])]) return LineClass::Ignored;
    const std::uint64_t packed = Load8(line);
    if ((packed & Low(7)) == kFolderStart) return LineClass::FolderStart;
    if ((packed & Low(4)) == kLinkStart) return LineClass::LinkStart;
    const char* end = lineFeed;
    if (end != line && end[-1] == '\r') --end;
    // Fields skip exactly one leading byte, whatever it is, unless it is a CR,
    // which is dropped, a NUL, which ends the text, or the line feed of an
    // empty line.
    if (first != '\r' && first != '\0' && first != '\n') {
        const std::uint64_t afterFirst = packed >> 8;
        if ((afterFirst & Low(5)) == kNameField) {
            name_.Clear();
            AppendText(name_, line + 6, end);
            return LineClass::NameField;
        }
        if ((afterFirst & Low(4)) == kUrlField) {
            url_.Clear();
            AppendText(url_, line + 5, end);
            return LineClass::UrlField;
        }
    }
    const std::size_t length = static_cast<std::size_t>(end - line);
    if (HasCr(packed, length < kHeadLength ? length : kHeadLength)) [[unlikely]]
        return OddLine(line, lineFeed);
    return first == '-' ? LineClass::FolderEnd : LineClass::Ignored;
}
