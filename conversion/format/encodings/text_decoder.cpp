#include "text_decoder.h"

#include <algorithm>
#include <iterator>

namespace text_decoding {

char32_t Gb18030RangesPoint(std::uint32_t pointer)
{
    if ((pointer > 39419 && pointer < 189000) || pointer > 1237575) return kNone;
    if (pointer >= 189000) return 0x10000 + pointer - 189000;
    if (pointer == 7457) return 0xE7C7;
    // The last range that starts at or before pointer.
    const std::uint32_t* const ranges = encoding_index::kGb18030Ranges;
    const std::size_t count = std::size(encoding_index::kGb18030Ranges) / 2;
    std::size_t low = 0;
    std::size_t high = count;
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        if (ranges[2 * middle] <= pointer) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return ranges[2 * low + 1] + pointer - ranges[2 * low];
}

} // namespace text_decoding

namespace {

// Makes UTF-8 of what a decoder tells.
struct Utf8Writer {
    char* out;
    void Ascii(const unsigned char* p, std::size_t count)
    {
        std::memcpy(out, p, count);
        out += count;
    }
    void Character(char32_t point) { out = PutUtf8(out, point); }
    void Error() { out = PutUtf8(out, 0xFFFD); }
};

} // namespace

TextDecoder::TextDecoder(Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: kind_ = Kind::Utf8; break;
    case Encoding::Gbk:
    case Encoding::Gb18030: kind_ = Kind::Gb18030; break;
    case Encoding::Big5: kind_ = Kind::Big5; break;
    case Encoding::EucJp: kind_ = Kind::EucJp; break;
    case Encoding::ShiftJis: kind_ = Kind::ShiftJis; break;
    case Encoding::EucKr: kind_ = Kind::EucKr; break;
    case Encoding::XUserDefined: kind_ = Kind::UserDefined; break;
    case Encoding::Iso8859_8I:
        kind_ = Kind::SingleByte;
        singleByte_ = encoding_index::kSingleByte[static_cast<int>(Encoding::Iso8859_8) - static_cast<int>(Encoding::Ibm866)];
        break;
    default:
        // The single-byte encodings; the others are never asked for.
        kind_ = Kind::SingleByte;
        singleByte_ = encoding_index::kSingleByte[std::clamp(static_cast<int>(encoding) - static_cast<int>(Encoding::Ibm866), 0, 26)];
        break;
    }
}

char* TextDecoder::Decode(const char* in, std::size_t count, char* out)
{
    Utf8Writer writer{out};
    const auto* const begin = reinterpret_cast<const unsigned char*>(in);
    Run(begin, begin + count, writer);
    return writer.out;
}

char* TextDecoder::Finish(char* out)
{
    Utf8Writer writer{out};
    RunFinish(writer);
    return writer.out;
}
