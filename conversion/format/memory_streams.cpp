#include "memory_streams.h"

#include <algorithm>
#include <cstring>

std::ptrdiff_t MemorySource::ReadSome(char* buffer, std::size_t capacity)
{
    const std::size_t count = std::min({capacity, blockSize_, bytes_.size()});
    std::memcpy(buffer, bytes_.data(), count);
    bytes_.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
}

bool MemorySink::Write(const char* bytes, std::size_t count)
{
    bytes_.append(bytes, count);
    return true;
}
