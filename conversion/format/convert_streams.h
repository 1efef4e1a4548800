#pragma once

#include "byte_stream.h"
#include "convert_progress.h"
#include "convert_result.h"
#include "text_encoding.h"

// Reads a hotlist from source in one pass and writes its bookmark page to
// sink, with no files involved. A read error still finishes the page of what
// was read (InputNotRead); the first failed write stops the conversion
// (OutputNotWritten); running out of memory for a value gives NotEnoughMemory
// and a cancel from progress gives Cancelled, both with the page unfinished.
//
// The page is UTF-8, as it declares: names and URLs are decoded from the
// input's encoding (encoding says how it is found), and report, if given,
// hears which it was. A UTF-8 or ASCII hotlist gives its bytes unchanged.
ConvertResult ConvertStreams(ByteSource& source, ByteSink& sink, const ConvertProgress& progress = {},
                             const InputEncoding& encoding = {}, EncodingReport* report = nullptr);
