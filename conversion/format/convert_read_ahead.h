#pragma once

#include "byte_stream.h"
#include "convert_progress.h"
#include "convert_result.h"

// ConvertStreams with the input read and scanned on a thread of its own, a
// few blocks ahead, so that reading overlaps converting, where the input
// gains from it: one of known size (a regular file) that fills four blocks
// of the largest size. Other inputs are read on the caller's thread: pipes,
// whose reads may never end, and small files, which a thread would only
// slow. The page and the result are those of ConvertStreams.
ConvertResult ConvertWithReadAhead(ByteSource& source, ByteSink& sink, const ConvertProgress& progress = {});
