#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// The size of the blocks in which the converter reads its input and writes
// its page. Large inputs want few system calls; small ones want few pages
// touched, since the first touch of each costs more than a call (much more
// in a virtual machine). A quarter of the input, within these bounds, serves
// both; a pipe gets the largest.
inline std::size_t BlockSizeFor(std::optional<std::uint64_t> inputBytes)
{
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kSmallest = 4 * kPage;
    // Below the size from which the C library maps a block of its own, which
    // costs a system call to take and another to give back.
    constexpr std::size_t kLargest = 30 * kPage;
    if (!inputBytes || *inputBytes / 4 >= kLargest) return kLargest;
    const std::size_t quarter = static_cast<std::size_t>(*inputBytes / 4 + kPage - 1) / kPage * kPage;
    return quarter < kSmallest ? kSmallest : quarter;
}
