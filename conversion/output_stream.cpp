#include "output_stream.h"

#include <algorithm>
#include <array>

#include "byte_scan.h"
#include "scan_path.h"

namespace {

// What a byte is written as, padded so that it can always be copied as eight
// bytes; size 0 for the bytes written as they are.
struct Replacement {
    char bytes[8];
    std::size_t size;
};

constexpr std::array<Replacement, 256> MakeReplacements()
{
    std::array<Replacement, 256> table{};
    table['&'] = {"&amp;", 5};
    table['<'] = {"&lt;", 4};
    table['>'] = {"&gt;", 4};
    table['"'] = {"&quot;", 6};
    return table;
}

constexpr std::array<Replacement, 256> kReplacements = MakeReplacements();

char* PutReplacement(char* out, char c)
{
    const Replacement& replacement = kReplacements[static_cast<unsigned char>(c)];
    std::memcpy(out, replacement.bytes, sizeof replacement.bytes);
    return out + replacement.size;
}

// Writes the escaped bytes of [p, end) at out, which has room for
// kMaxGrowth bytes per input byte and sixteen more; returns the new end.
// Reads up to 31 bytes past end.
char* EscapeInto(char* out, const char* p, const char* const end, bool plain)
{
#if defined(__SSE2__)
    if (!plain) {
        // & and " differ from each other only in bit 2, < and > only in bit 1.
        const __m128i ampersandOrQuote = _mm_set1_epi8('&');
        const __m128i bit2 = _mm_set1_epi8(4);
        const __m128i greaterOrLess = _mm_set1_epi8('>');
        const __m128i bit1 = _mm_set1_epi8(2);
        // Each block is stored whole; where it holds bytes to replace, the
        // clean bytes after each replacement are stored again behind it.
        while (p < end) {
            const __m128i block = byte_scan::Load16(p);
            byte_scan::Store16(out, block);
            const std::ptrdiff_t left = end - p;
            const std::ptrdiff_t size = left < 16 ? left : 16;
            unsigned special =
                byte_scan::Bits(_mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(block, bit2), ampersandOrQuote),
                                             _mm_cmpeq_epi8(_mm_or_si128(block, bit1), greaterOrLess))) &
                byte_scan::Valid(left);
            std::ptrdiff_t done = 0; // bytes of the block written so far
            while (special != 0) {
                const int at = __builtin_ctz(special);
                special &= special - 1;
                out += at - done;
                out = PutReplacement(out, p[at]);
                done = at + 1;
                byte_scan::Store16(out, byte_scan::Load16(p + done));
            }
            out += size - done;
            p += size;
        }
        return out;
    }
#endif
    (void)plain;
    for (; p != end; ++p) {
        if (kReplacements[static_cast<unsigned char>(*p)].size != 0) {
            out = PutReplacement(out, *p);
        } else {
            *out++ = *p;
        }
    }
    return out;
}

} // namespace

OutputStream::OutputStream(ByteSink& sink)
    : sink_(sink), plain_(ActiveScanPath() == ScanPath::Plain), buffer_(new char[kCapacity + kSlack])
{
}

void OutputStream::PutEscapedReserved(const FieldValue& value)
{
    char* const begin = buffer_.get() + used_;
    used_ += static_cast<std::size_t>(EscapeInto(begin, value.data(), value.data() + value.size(), plain_) - begin);
}

void OutputStream::WriteEscaped(const FieldValue& value)
{
    // Escaped straight into the buffer, in pieces that fit at their worst.
    constexpr std::size_t kPiece = kCapacity / kMaxGrowth;
    const char* p = value.data();
    const char* const end = p + value.size();
    while (p != end) {
        const std::size_t piece = std::min(static_cast<std::size_t>(end - p), kPiece);
        if (piece * kMaxGrowth > kCapacity - used_) Drain();
        char* const begin = buffer_.get() + used_;
        used_ += static_cast<std::size_t>(EscapeInto(begin, p, p + piece, plain_) - begin);
        p += piece;
    }
}

bool OutputStream::Flush()
{
    Drain();
    return !failed_;
}

void OutputStream::PutLarge(const char* bytes, std::size_t count)
{
    Drain();
    if (count >= kCapacity) {
        WriteAll(bytes, count);
        return;
    }
    std::memcpy(buffer_.get(), bytes, count);
    used_ = count;
}

void OutputStream::Drain()
{
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void OutputStream::WriteAll(const char* bytes, std::size_t count)
{
    if (count > 0 && !failed_ && !sink_.Write(bytes, count)) failed_ = true;
}
