#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

// What each byte of a field's value is written as in the page: & < > " as
// their HTML character references, every other byte as itself. Each entry
// is padded to eight bytes, so that writing any byte is one eight-byte copy
// and a step of its size, without a branch on what the byte is.
struct WrittenAs {
    char bytes[8];
    std::uint8_t size;
};

inline constexpr std::array<WrittenAs, 256> kWrittenAs = [] {
    std::array<WrittenAs, 256> table{};
    for (std::size_t c = 0; c < table.size(); ++c) table[c] = {{static_cast<char>(c)}, 1};
    table['&'] = {"&amp;", 5};
    table['<'] = {"&lt;", 4};
    table['>'] = {"&gt;", 4};
    table['"'] = {"&quot;", 6};
    return table;
}();

// The most one byte of a value grows to in the page ("&quot;").
inline constexpr std::size_t kMaxGrowth = 6;

// Writes c as the page writes it at out, which has room for eight bytes;
// returns the end of what was written.
[[gnu::always_inline]] inline char* PutWrittenAs(char* out, char c)
{
    const WrittenAs& written = kWrittenAs[static_cast<unsigned char>(c)];
    std::memcpy(out, written.bytes, sizeof written.bytes);
    return out + written.size;
}
