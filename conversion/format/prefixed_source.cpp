#include "prefixed_source.h"

#include <algorithm>
#include <cstring>

std::string ReadAhead(ByteSource& source, std::size_t count, bool& failed)
{
    constexpr std::size_t kBlock = 64 * 1024;
    std::string bytes(std::max(count, kBlock), '\0');
    std::size_t got = 0;
    failed = false;
    while (got < count) {
        const std::ptrdiff_t read = source.ReadSome(bytes.data() + got, bytes.size() - got);
        if (read <= 0) {
            failed = read < 0;
            break;
        }
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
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
