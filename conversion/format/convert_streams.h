#pragma once

#include "byte_stream.h"
#include "convert_progress.h"
#include "convert_result.h"

// Reads a hotlist from source in one pass and writes its bookmark page to
// sink, with no files involved. A read error still finishes the page of what
// was read (InputNotRead); the first failed write stops the conversion
// (OutputNotWritten); running out of memory for a value gives NotEnoughMemory
// and a cancel from progress gives Cancelled, both with the page unfinished.
ConvertResult ConvertStreams(ByteSource& source, ByteSink& sink, const ConvertProgress& progress = {});
