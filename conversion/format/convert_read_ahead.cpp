#include "convert_read_ahead.h"

#include <exception>
#include <optional>

#include "block_size.h"
#include "convert_streams.h"
#include "read_ahead.h"

ConvertResult ConvertWithReadAhead(ByteSource& source, ByteSink& sink, const ConvertProgress& progress)
{
    const std::optional<std::uint64_t> total = source.TotalBytes();
    if (!total || *total / 4 < kLargestBlock) return ConvertStreams(source, sink, progress);

    std::optional<ReadAheadSource> reader;
    try {
        reader.emplace(source);
    } catch (const std::exception&) {
        // No thread or blocks to be had (std::system_error, std::bad_alloc):
        // this one reads as well.
        return ConvertStreams(source, sink, progress);
    }
    // The reader stops and joins its thread on the way out, before the
    // caller looks at the source's error.
    return ConvertStreams(*reader, sink, progress);
}
