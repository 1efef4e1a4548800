#include "prefixed_source.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "block_size.h"

std::string ReadAhead(ByteSource& source, std::size_t count, bool& failed)
{
    // The reader's own block size, left unwritten but for what is read: a
    // small input touches no more memory than it fills.
    const std::size_t capacity = std::max(count, BlockSizeFor(source.TotalBytes()));
    const std::unique_ptr<char[]> bytes(new char[capacity]);
    std::size_t got = 0;
    failed = false;
    while (got < count) {
        const std::ptrdiff_t read = source.ReadSome(bytes.get() + got, capacity - got);
        if (read <= 0) {
            failed = read < 0;
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    return std::string(bytes.get(), got);
}

std::ptrdiff_t PrefixedSource::ReadSome(char* buffer, std::size_t capacity)
{
    if (handed_ < prefix_.size()) {
        const std::size_t count = std::min(capacity, prefix_.size() - handed_);
        std::memcpy(buffer, prefix_.data() + handed_, count);
        handed_ += count;
        return static_cast<std::ptrdiff_t>(count);
    }
    if (failed_) return -1;
    return source_.ReadSome(buffer, capacity);
}
