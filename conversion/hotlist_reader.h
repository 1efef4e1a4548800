#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "byte_stream.h"
#include "convert_progress.h"
#include "field_value.h"
#include "line_feeds.h"

// What a line of a hotlist means.
enum class LineClass {
    Ignored, // empty or without meaning; Next() skips these, never returns one
    FolderStart,
    LinkStart,
    NameField,
    UrlField,
    FolderEnd,
    End,       // the input is exhausted: its end or a 0x1A byte
    ReadError, // reading failed; the line being read is dropped
    Cancelled, // the progress callback asked to stop
};

// Streams a hotlist and classifies its lines one at a time.
// CR bytes are dropped, a 0x1A byte ends the input, and a NUL byte ends a
// line's text. A line is never split, whatever its length: only field values
// are kept, so memory grows with the longest value, not with the file.
//
// The input is read in blocks into one buffer. The line feeds of a few
// kilobytes at a time are found with vector compares and listed, and the
// lines between them are classified from their first eight bytes; a line that
// runs past the buffer takes a slower road across the reads.
class HotlistReader {
public:
    // progress, if set, hears of every block read and may cancel.
    HotlistReader(ByteSource& source, const ConvertProgress& progress);
    HotlistReader(const HotlistReader&) = delete;
    HotlistReader& operator=(const HotlistReader&) = delete;

    LineClass Next();
    // The value of the field that Next() returned last. Swapping it out keeps
    // both buffers warm, so nothing is allocated per line.
    FieldValue& Value() { return value_; }

private:
    static constexpr std::size_t kCapacity = 128 * 1024;
    // Readable bytes past the buffer's end, for whole-block loads.
    static constexpr std::size_t kPadding = 64;
    // The stretch of the buffer whose line feeds are listed at a time: small
    // enough for the list and the text to stay in the nearest cache.
    static constexpr std::size_t kWindow = 4096;
    static constexpr int kEndOfInput = -1;
    // Long enough for the longest keyword test: "#FOLDER", or a byte and "NAME=".
    static constexpr std::size_t kHeadLength = 7;

    enum class HeadStop { Full, LineFeed, Nul, EndOfInput };
    LineClass WholeLine(const char* line, const char* lineFeed);
    LineClass OddLine(const char* line, const char* lineFeed);
    // Reads the first length bytes at head, which has eight readable; sets
    // value_ to the part of a field's value that lies in the head.
    LineClass Classify(const char* head, std::size_t length);
    LineClass LineAcrossBuffers();
    // Appends text to value_, dropping CRs; false once a NUL has cut it.
    bool AppendText(const char* begin, const char* end);
    bool Refill();
    int GetByte();
    void AppendRestOfLine();
    void SkipRestOfLine();

    ByteSource& source_;
    const ConvertProgress& progress_;
    const LineFeedFinder findLineFeeds_;
    const bool plain_;
    std::optional<std::uint64_t> total_;
    std::uint64_t bytesRead_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<std::uint32_t[]> lineFeeds_; // offsets in buffer_
    std::size_t pos_ = 0;       // the next line's start
    std::size_t end_ = 0;       // the end of the input in the buffer
    std::size_t scanned_ = 0;   // line feeds before this are listed
    std::size_t nextFeed_ = 0;  // the next listed line feed
    std::size_t feedCount_ = 0;
    bool lastBuffer_ = false; // end of file or 0x1A seen: read no more
    bool readFailed_ = false;
    bool cancelled_ = false;
    FieldValue value_;
};
