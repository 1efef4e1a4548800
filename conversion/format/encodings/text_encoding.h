#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The encodings a hotlist may be written in: those of the Encoding Standard,
// whose labels and indexes the converter uses, so that the same bytes give
// the same characters on every platform.
enum class Encoding : std::uint8_t {
    Utf8,
    // The single-byte encodings, in the order of encoding_index::kSingleByte.
    Ibm866,
    Iso8859_2,
    Iso8859_3,
    Iso8859_4,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_10,
    Iso8859_13,
    Iso8859_14,
    Iso8859_15,
    Iso8859_16,
    Koi8R,
    Koi8U,
    Macintosh,
    Windows874,
    Windows1250,
    Windows1251,
    Windows1252,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Windows1257,
    Windows1258,
    XMacCyrillic,
    // ISO-8859-8 with a different name only.
    Iso8859_8I,
    Gbk,
    Gb18030,
    Big5,
    EucJp,
    ShiftJis,
    EucKr,
    XUserDefined,
    Utf16Be,
    Utf16Le,
    // Named by the standard, not read here: the first is stateful, so that a
    // line feed or keyword inside it is not what it seems, and the second
    // reads every input as one replacement character.
    Iso2022Jp,
    Replacement,
};

// The encoding that a label of the Encoding Standard names, whatever its
// case and surrounding white space; none for an unknown label.
std::optional<Encoding> EncodingForLabel(std::string_view label);
// The encoding's name, as the standard spells it.
std::string_view EncodingName(Encoding encoding);
// Whether a hotlist can be read in the encoding (all but two).
bool IsReadable(Encoding encoding);
bool IsUtf16(Encoding encoding);

// What the caller asks of the input's encoding.
struct InputEncoding {
    enum class How {
        Automatic, // a byte-order mark, or a guess from the names and URLs
        AsBytes,   // the bytes as they stand, whatever they are
        Given,     // encoding, unless a byte-order mark says otherwise
    };
    InputEncoding() = default;
    InputEncoding(How asked, Encoding given = Encoding::Utf8, std::optional<Encoding> user = std::nullopt)
        : how(asked), encoding(given), locale(user)
    {
    }
    How how = How::Automatic;
    Encoding encoding = Encoding::Utf8;
    // The user's own encoding, from the locale or the system's code page,
    // which a guess takes where the names and URLs cannot tell; none for
    // windows-1252 alone.
    std::optional<Encoding> locale;
};

// How the input was read, once a conversion has started.
struct EncodingReport {
    enum class Source {
        AsBytes,       // as asked: nothing decoded
        Given,         // the encoding asked for
        ByteOrderMark, // the input's byte-order mark
        OnlyAscii,     // no name or URL held a byte above 0x7F
        Guessed,       // from the names and URLs
        Locale,        // the user's own encoding, where the names and URLs could not tell
    };
    Source source = Source::OnlyAscii;
    Encoding encoding = Encoding::Utf8;
};
