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
// kilobytes at a time are listed. Every line is taken in one or more pieces
// by the same steps: its head (LineHead) is gathered and classified by
// ClassifyLine, and a field's value is the head's bytes after its keyword
// followed by the rest of the line's text. A line whole in the buffer is
// one piece; the buffer's last line, which runs past it, is carried across
// refills until its line feed or the input's end.
class HotlistReader {
public:
    // The stretch of the buffer whose line feeds are listed at a time: small
    // enough for the list and the text to stay in the nearest cache.
    static constexpr std::size_t kWindow = 4096;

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
    // first: nearly always lent from the buffer, so that nothing is copied or
    // allocated per line, and escaped only as the page is written. They
    // stay valid until the next call of Next().
    const FieldValue& Name() const { return name_; }
    const FieldValue& Url() const { return url_; }
    // The kernels that the page must escape lent values with.
    const ScanKernels& Kernels() const { return kernels_; }

private:
    // A line whole in the buffer, up to its line feed, whose head is worth
    // gathering.
    LineClass WholeLine(const char* line, const char* lineFeed);
    // The buffer's last line, read on across refills; false if there is none
    // or it was cut short by a failed read or a cancel.
    bool LineAcrossRefills(LineClass& line);
    const char* StartValue(FieldValue& value, const LineHead& head, LineClass field, bool textEnded,
                           std::size_t inPlace, const char* p);
    [[gnu::cold]] static void StartValueFromHead(FieldValue& value, LineHead head, std::size_t offset);
    bool AppendValue(FieldValue& value, const char* p, const char* end);
    // Lists the line feeds of the next stretch of the buffer; false if it is
    // all listed.
    bool ListNextStretch();
    bool Refill();

    FieldValue& Field(LineClass field) { return field == LineClass::NameField ? name_ : url_; }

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
    // The value of a line read across refills: it replaces its field once
    // the line has ended, so a line cut short by a failed read or a cancel
    // changes nothing.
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

// Where GatherHead goes on after a CR within the head: rare, so out of line.
struct HeadAfterCr {
    LineHead head;
    const char* stop;
    bool textEnded;
};
[[gnu::cold]] HeadAfterCr GatherHeadAfterCr(LineHead head, const char* p);

// Gathers the head from a piece of a line's text, after the head's bytes
// so far: every CR dropped, up to a NUL (which sets textEnded), the line
// feed that ends the piece, or kLength bytes. Every piece ends at a line
// feed: the line's own, or the one the reader puts after what it read.
// Returns where it stopped; inPlace is how many of the head's last bytes lie
// just before that as they stand, with no CR among them. Reads eight bytes
// at a time, which may lie past the line feed; those count for nothing.
[[gnu::always_inline]] inline const char* GatherHead(LineHead& head, bool& textEnded, std::size_t& inPlace,
                                                     const char* p)
{
    using namespace line_head;
    const std::size_t room = LineHead::kLength - head.length;
    const std::uint64_t raw = Load8(p);
    const std::uint64_t stops = (BytesEqual(raw, '\r') | BytesEqual(raw, '\0') | BytesEqual(raw, '\n')) & Low(room);
    if (stops == 0) {
        head.bytes |= (raw & Low(room)) << (8 * head.length);
        head.length = LineHead::kLength;
        inPlace = room;
        return p + room;
    }
    // The bytes up to the first stop.
    const std::size_t taken = static_cast<std::size_t>(std::countr_zero(stops)) / 8;
    head.bytes |= (raw & Low(taken)) << (8 * head.length);
    head.length += taken;
    inPlace = taken;
    p += taken;
    if (*p == '\n') return p;
    if (*p == '\0') {
        textEnded = true;
        return p + 1;
    }
    // A CR: the head goes on after it, unless the piece ends there.
    inPlace = 0;
    if (*++p == '\n') return p;
    const HeadAfterCr rest = GatherHeadAfterCr(head, p);
    head = rest.head;
    textEnded = rest.textEnded;
    return rest.stop;
}

// CRs count for nothing anywhere: dropping the usual last one of a piece
// spares the kernel a stop.
inline const char* WithoutLastCr(const char* p, const char* end)
{
    return p < end && end[-1] == '\r' ? end - 1 : end;
}

inline bool IsRecordLine(LineClass line)
{
    return line == LineClass::FolderStart || line == LineClass::LinkStart || line == LineClass::FolderEnd;
}

// The first two bytes that send a line to have its head gathered: those
// that may begin a keyword, and a CR or NUL, which moves or cuts the head.
// A line whose first two bytes are none of these is ignored at once. For an
// empty line the second is the next line's first, which at worst costs a
// look.
inline constexpr FirstTwoBytes kWorthAHead = [] {
    FirstTwoBytes bytes = kKeywordStarts;
    for (const unsigned char c : {'\r', '\0'}) bytes.first[c] = bytes.second[c] = true;
    return bytes;
}();

[[gnu::always_inline]] inline bool HotlistReader::Next(LineClass& line)
{
    for (;;) {
        // Kept in registers over the run of lines that start no record.
        const char* const buffer = buffer_.get();
        const std::uint32_t* feed = nextFeed_;
        const std::uint32_t* const feedEnd = feedEnd_;
        const char* start = next_;
        while (feed != feedEnd) {
            const char* const lineFeed = buffer + *feed++;
            const char* const text = start;
            start = lineFeed + 1;
            // Most lines are ignored for their first two bytes alone.
            if (!kWorthAHead.first[static_cast<unsigned char>(text[0])] &&
                !kWorthAHead.second[static_cast<unsigned char>(text[1])])
                continue;
            line = WholeLine(text, lineFeed);
            if (IsRecordLine(line)) {
                nextFeed_ = feed;
                next_ = start;
                return true;
            }
        }
        nextFeed_ = feed;
        next_ = start;
        if (ListNextStretch()) continue;
        if (!LineAcrossRefills(line)) return false;
        if (IsRecordLine(line)) return true;
    }
}

// The steps of every line, whole or in pieces: GatherHead, ClassifyLine,
// and for a field StartValue, then the rest of its text. A whole line's
// value is lent from the buffer as it stands, unless bytes from its head
// went before it.
[[gnu::always_inline]] inline LineClass HotlistReader::WholeLine(const char* line, const char* lineFeed)
{
    LineHead head;
    bool textEnded = false;
    std::size_t inPlace;
    const char* const p = GatherHead(head, textEnded, inPlace, line);
    const LineClass meaning = ClassifyLine(head);
    if (IsField(meaning)) {
        FieldValue& value = Field(meaning);
        const char* const rest = StartValue(value, head, meaning, textEnded, inPlace, p);
        if (textEnded) return meaning;
        if (value.size() == 0) [[likely]]
            value.Lend(rest, WithoutLastCr(rest, lineFeed));
        else
            AppendValue(value, rest, lineFeed);
    }
    return meaning;
}

// A field's value is the head's bytes after its keyword, then the rest of
// its text. Those bytes are taken where they lie when they lie just before
// p, as nearly always, and from the head when a CR came between them or
// they were read in an earlier block. Returns where the value goes on.
[[gnu::always_inline]] inline const char* HotlistReader::StartValue(FieldValue& value, const LineHead& head,
                                                                    LineClass field, bool textEnded,
                                                                    std::size_t inPlace, const char* p)
{
    value.Clear();
    const std::size_t offset = ValueOffset(field);
    const std::size_t after = head.length > offset ? head.length - offset : 0;
    if (inPlace >= after && !textEnded) [[likely]]
        return p - after;
    StartValueFromHead(value, head, offset);
    return p;
}

// Appends [p, end) of a field's text to its kept value; false once a NUL
// has ended the text.
[[gnu::always_inline]] inline bool HotlistReader::AppendValue(FieldValue& value, const char* p, const char* end)
{
    end = WithoutLastCr(p, end);
    return p >= end || value.Append(kernels_, p, end);
}
