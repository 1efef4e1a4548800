#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

// The largest block: below the size from which the C library maps a block of
// its own, which costs a system call to take and another to give back.
inline constexpr std::size_t kLargestBlock = 30 * 4096;

// The size of the blocks in which the converter reads its input and writes
// its page. Large inputs want few system calls; small ones want few pages
// touched, since the first touch of each costs more than a call (much more
// in a virtual machine). A quarter of the input, within these bounds, serves
// both; a pipe gets the largest.
inline std::size_t BlockSizeFor(std::optional<std::uint64_t> inputBytes)
{
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kSmallest = 4 * kPage;
    if (!inputBytes || *inputBytes / 4 >= kLargestBlock) return kLargestBlock;
    const std::size_t quarter = static_cast<std::size_t>(*inputBytes / 4 + kPage - 1) / kPage * kPage;
    return quarter < kSmallest ? kSmallest : quarter;
}

// Readable bytes past the end of every input block, all zero, so that the
// reader may load whole vectors across the end of what was read.
inline constexpr std::size_t kInputBlockPadding = 64;

// An input block of capacity bytes and its padding. Only the padding is
// written here: touching the rest would cost a small input its time.
inline std::unique_ptr<char[]> NewInputBlock(std::size_t capacity)
{
    std::unique_ptr<char[]> block(new char[capacity + kInputBlockPadding]);
    std::memset(block.get() + capacity, 0, kInputBlockPadding);
    return block;
}
