#pragma once

#include <string>

#include "byte_stream.h"

// Reads at least count bytes from source, unless it ends first, in reads of
// up to a block as the reader would make them, so that reading ahead does
// not change how the input is read; failed is set if a read failed (what
// came before is kept).
std::string ReadAhead(ByteSource& source, std::size_t count, bool& failed);

// A source that hands on bytes read ahead of it, then the rest of source: a
// read-ahead failure comes where it happened.
class PrefixedSource final : public ByteSource {
public:
    PrefixedSource(ByteSource& source, std::string prefix, bool failedAfterPrefix)
        : source_(source), prefix_(std::move(prefix)), failed_(failedAfterPrefix)
    {
    }
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override { return source_.TotalBytes(); }

private:
    ByteSource& source_;
    std::string prefix_;
    std::size_t handed_ = 0;
    bool failed_;
};
