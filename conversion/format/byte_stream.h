#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where a hotlist's bytes come from: a file, memory, or anything a front end
// can read in blocks. The converter asks for one block at a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Copies up to capacity (> 0) bytes into buffer: the number copied, 0 at
    // the end of the input, or -1 when reading failed.
    virtual std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) = 0;
    // The input's whole size where it is known in advance, for progress.
    virtual std::optional<std::uint64_t> TotalBytes() const { return std::nullopt; }
    // How much of the input has been read, for progress, where that is not
    // what ReadSome has handed on (a source that decodes its input).
    virtual std::optional<std::uint64_t> InputBytesRead() const { return std::nullopt; }
};

// Where the page's bytes go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Takes all count bytes; false if they could not all be written.
    virtual bool Write(const char* bytes, std::size_t count) = 0;
};
