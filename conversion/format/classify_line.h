#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What a line of a hotlist means.
enum class LineClass {
    Ignored, // empty, or without meaning
    FolderStart,
    LinkStart,
    NameField,
    UrlField,
    FolderEnd,
};

// A line's head: the first bytes of its text, with every CR dropped, stopped
// at a NUL (which ends the text) and at the line's end. Seven are enough
// for the longest test: "#FOLDER", or one byte and "NAME=".
struct LineHead {
    static constexpr std::size_t kLength = 7;
    std::uint64_t bytes = 0; // the first byte lowest, zero past length
    std::size_t length = 0;
};

namespace line_head {

// Up to eight bytes as one number, first byte lowest, so that a keyword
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

inline constexpr std::uint64_t kFolderStart = Pack("#FOLDER");
inline constexpr std::uint64_t kLinkStart = Pack("#URL");
inline constexpr std::uint64_t kNameField = Pack("NAME=");
inline constexpr std::uint64_t kUrlField = Pack("URL=");

} // namespace line_head

// The one place where a line's meaning is decided: the first test that its
// head passes. Keywords are compared whole: a head shorter than a keyword
// holds zero bytes where the keyword has letters, so it fails the test.
inline LineClass ClassifyLine(const LineHead& head)
{
    using namespace line_head;
    const std::uint64_t afterFirst = head.bytes >> 8; // a field skips one byte, whatever it is
    if ((head.bytes & Low(7)) == kFolderStart) return LineClass::FolderStart;
    if ((head.bytes & Low(4)) == kLinkStart) return LineClass::LinkStart;
    if ((afterFirst & Low(5)) == kNameField) return LineClass::NameField;
    if ((afterFirst & Low(4)) == kUrlField) return LineClass::UrlField;
    if ((head.bytes & Low(1)) == '-') return LineClass::FolderEnd;
    return LineClass::Ignored;
}

// The bytes that a keyword test looks for first: '#' or '-' as the head's
// first byte, 'N' or 'U' as its second, after the byte that a field skips.
// A line whose first two bytes are neither can pass no test.
struct FirstTwoBytes {
    bool first[256];
    bool second[256];
};

inline constexpr FirstTwoBytes kKeywordStarts = [] {
    using namespace line_head;
    FirstTwoBytes bytes{};
    for (const std::uint64_t keyword : {kFolderStart, kLinkStart, std::uint64_t{'-'}}) bytes.first[keyword & 0xFF] = true;
    for (const std::uint64_t keyword : {kNameField, kUrlField}) bytes.second[keyword & 0xFF] = true;
    return bytes;
}();

inline bool IsField(LineClass line)
{
    return line == LineClass::NameField || line == LineClass::UrlField;
}

// Where a field's value starts in its line's text: after the skipped byte
// and the keyword.
inline std::size_t ValueOffset(LineClass field)
{
    return field == LineClass::NameField ? 6 : 5;
}
