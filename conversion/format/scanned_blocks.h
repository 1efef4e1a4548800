#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "byte_stream.h"
#include "line_feeds.h"

// A hotlist ends at its first end mark (0x1A), whatever follows.
inline constexpr char kEndOfFileMark = 0x1A;

// A source that hands the hotlist reader its blocks scanned already, by a
// thread of its own: cut before the end mark, which ends the input, and
// with their line feeds listed, so that the reader's thread need not pass
// over every byte once more before it reads the lines.
class ScannedBlockSource : public ByteSource {
public:
    // Reads the next block, as ReadSome does, and swaps it for block, which
    // NewInputBlock made of the capacity that BlockSizeFor(TotalBytes())
    // gives; swaps lineFeeds (room for capacity + kLineFeedSlack offsets) for
    // the list of the block's line feeds, and sets listed to their number.
    // After a block cut at the end mark the next call gives 0.
    virtual std::ptrdiff_t ReadScanned(std::unique_ptr<char[]>& block, std::unique_ptr<std::uint32_t[]>& lineFeeds,
                                       std::size_t& listed) = 0;
};
