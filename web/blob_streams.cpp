#include "blob_streams.h"

#include <emscripten.h>

// The worker's script sets Module.velvaneInput, Module.velvaneOutput and
// Module.velvaneProgress before each conversion (see worker.js and worker_io.js).

namespace {

// What velvane_read_input returns when its block is used up and more of the
// file remains: velvane_next_block must fetch that first.
constexpr int kBlockUsedUp = -2;

} // namespace

// Copies from the block at hand, without waiting.
EM_JS(int, velvane_read_input, (char* buffer, std::size_t capacity),
      { return Module.velvaneInput.read(HEAPU8, buffer, capacity); });

// Waits for the file's next block: the only call that leaves the converter
// suspended while the browser reads, so that the one block buffer can be
// filled in place. 1 once the block is at hand, 0 if reading failed.
EM_ASYNC_JS(int, velvane_next_block, (), { return (await Module.velvaneInput.nextBlock()) ? 1 : 0; });

EM_JS(double, velvane_input_size, (), { return Module.velvaneInput.size; });

EM_JS(int, velvane_write_output, (const char* bytes, std::size_t count),
      { return Module.velvaneOutput.write(HEAPU8.subarray(bytes, bytes + count)) ? 1 : 0; });

EM_JS(void, velvane_progress, (double bytesRead, double totalBytes),
      { Module.velvaneProgress(bytesRead, totalBytes); });

bool BlobSource::Open()
{
    return velvane_next_block() != 0;
}

std::ptrdiff_t BlobSource::ReadSome(char* buffer, std::size_t capacity)
{
    for (;;) {
        const int count = velvane_read_input(buffer, capacity);
        if (count != kBlockUsedUp) return count;
        if (velvane_next_block() == 0) return -1;
    }
}

std::optional<std::uint64_t> BlobSource::TotalBytes() const
{
    return static_cast<std::uint64_t>(velvane_input_size());
}

bool BlobSink::Write(const char* bytes, std::size_t count)
{
    return velvane_write_output(bytes, count) != 0;
}

bool ReportProgress(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)
{
    velvane_progress(static_cast<double>(bytesRead), totalBytes ? static_cast<double>(*totalBytes) : -1.0);
    return true;
}
