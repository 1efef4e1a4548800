#pragma once

#include "convert_streams.h"

// The former entry for large files, now the same as ConvertStreams, which
// reads every input one way. Kept only until its last callers call
// ConvertStreams.
inline ConvertResult ConvertWithReadAhead(ByteSource& source, ByteSink& sink, const ConvertProgress& progress = {})
{
    return ConvertStreams(source, sink, progress);
}
