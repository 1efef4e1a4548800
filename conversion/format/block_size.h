#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

// The largest block, as measured on the benchmark's curve: 64 KiB beat both
// 32 KiB (more system calls) and 128 KiB (up to a fifth slower from 600 KB
// to 30 MB).
inline constexpr std::size_t kLargestBlock = 64 * 1024;

// The size of the blocks in which the converter reads its input and writes
// its page. Large inputs want few system calls; small ones want few pages
// touched, since the first touch of each costs more than a call (much more
// in a virtual machine). About a quarter of the input, within these bounds,
// serves both; a pipe gets the largest. Always a power of two, so that a
// file written in blocks is written at offsets that a file system can cache
// in large pieces.
inline std::size_t BlockSizeFor(std::optional<std::uint64_t> inputBytes)
{
    constexpr std::size_t kSmallest = 16 * 1024;
    if (!inputBytes || *inputBytes / 4 >= kLargestBlock) return kLargestBlock;
    std::size_t size = kSmallest;
    while (size * 2 <= *inputBytes / 4) size *= 2;
    return size;
}

// Readable bytes past the end of every input block, so that the reader may
// load whole vectors across the end of what was read, and mark that end.
inline constexpr std::size_t kInputBlockPadding = 64;

// An input block of capacity bytes and its padding. Only the padding is
// written here: touching the rest would cost a small input its time.
inline std::unique_ptr<char[]> NewInputBlock(std::size_t capacity)
{
    std::unique_ptr<char[]> block(new char[capacity + kInputBlockPadding]);
    std::memset(block.get() + capacity, 0, kInputBlockPadding);
    return block;
}
