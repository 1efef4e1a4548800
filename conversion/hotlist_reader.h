#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "byte_stream.h"
#include "convert_progress.h"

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
class HotlistReader {
public:
    // progress, if set, hears of every block read and may cancel.
    HotlistReader(ByteSource& source, const ConvertProgress& progress);
    HotlistReader(const HotlistReader&) = delete;
    HotlistReader& operator=(const HotlistReader&) = delete;

    LineClass Next();
    // The value of the field that Next() returned last. Swapping it out keeps
    // both buffers warm, so nothing is allocated per line.
    std::string& Value() { return value_; }

private:
    static constexpr std::size_t kCapacity = 128 * 1024;
    static constexpr int kEndOfInput = -1;
    // Long enough for the longest keyword test: "#FOLDER", or a byte and "NAME=".
    static constexpr std::size_t kHeadLength = 7;

    enum class HeadStop { Full, LineFeed, Nul, EndOfInput };
    // Reads the eight bytes at head, of which length are the line's; sets value_
    // to the part of a field's value that lies in the head.
    LineClass Classify(const char* head, std::size_t length);
    LineClass LineInBuffer(const char* line, const char* lineFeed);
    LineClass LineAcrossBuffers();
    // Appends text to value_, dropping CRs; false once a NUL has cut it.
    bool AppendText(const char* begin, const char* end);
    bool Refill();
    int GetByte();
    void AppendRestOfLine();
    void SkipRestOfLine();

    ByteSource& source_;
    const ConvertProgress& progress_;
    std::optional<std::uint64_t> total_;
    std::uint64_t bytesRead_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool lastBuffer_ = false; // end of file or 0x1A seen: read no more
    bool readFailed_ = false;
    bool cancelled_ = false;
    std::string value_;
};
