#include "output_stream.h"

#include <algorithm>
#include <array>

#include "byte_scan.h"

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
    table['\n'] = {"\r\n", 2};
    return table;
}

constexpr std::array<Replacement, 256> kReplacements = MakeReplacements();

// The most one input byte can grow to, and the slack that whole-block and
// whole-replacement copies may write past the escaped text.
constexpr std::size_t kMaxGrowth = 6;
constexpr std::size_t kSlack = 16;

char* PutReplacement(char* out, char c)
{
    const Replacement& replacement = kReplacements[static_cast<unsigned char>(c)];
    std::memcpy(out, replacement.bytes, sizeof replacement.bytes);
    return out + replacement.size;
}

// Writes the escaped bytes of [p, end) at out, which has room for
// kMaxGrowth bytes per input byte and kSlack more; returns the new end.
char* EscapeInto(char* out, const char* p, const char* const end)
{
#if defined(__SSE2__)
    // Each block is stored whole, then the output stops at its first byte to
    // replace, if any, and goes on after it.
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        const unsigned mask = byte_scan::BlockMask<'&', '<', '>', '"', '\n'>(p);
        if (mask == 0) {
            p += 16;
            out += 16;
            continue;
        }
        const int clean = __builtin_ctz(mask);
        out = PutReplacement(out + clean, p[clean]);
        p += clean + 1;
    }
#endif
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

OutputStream::OutputStream(ByteSink& sink) : sink_(sink), buffer_(new char[kCapacity]) {}

void OutputStream::WriteEscaped(std::string_view value)
{
    // Escaped straight into the buffer, in pieces that fit at their worst.
    constexpr std::size_t kPiece = (kCapacity - kSlack) / kMaxGrowth;
    while (!value.empty()) {
        const std::size_t piece = std::min(value.size(), kPiece);
        if (piece * kMaxGrowth + kSlack > kCapacity - used_) Drain();
        const char* const begin = buffer_.get() + used_;
        used_ += EscapeInto(buffer_.get() + used_, value.data(), value.data() + piece) - begin;
        value.remove_prefix(piece);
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
