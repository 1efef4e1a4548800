#pragma once

#include "byte_stream.h"

// The page's input and output, kept by the worker's script: the chosen File,
// read a block at a time, and the Blob parts that become the saved page.
// Nothing here holds more than the block that one call passes on.

class BlobSource final : public ByteSource {
public:
    // Reads the first block ahead, so that an input that cannot be read at
    // all (none chosen, gone, unreadable) is told apart from one that fails
    // part-way.
    bool Open();
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override;
    std::optional<std::uint64_t> TotalBytes() const override;
};

class BlobSink final : public ByteSink {
public:
    bool Write(const char* bytes, std::size_t count) override;
};

// Passes the converter's progress on to the page; never cancels, as the page
// stops a conversion by ending its worker.
bool ReportProgress(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);
