#pragma once

#include <string>

#include "convert_progress.h"
#include "convert_result.h"
#include "file_access.h"

// Reads the hotlist at inputPath in one pass and writes its bookmark page to
// outputPath. Paths are byte strings handed to the file system unchanged; an
// empty one names no file. The input is never truncated or written.
//
// Ok means the whole page is in place on disk. On any failure, and when
// progress cancels, the output is exactly as it was (see OutputTarget for the
// few outputs that can only be written in place). systemError, if given,
// receives the errno behind a failure, or 0.
ConvertResult ConvertHotlist(const std::string& inputPath, const std::string& outputPath,
                             const ConvertProgress& progress = {}, int* systemError = nullptr);

// The same from an input that is already open (standard input, say); the
// caller keeps and closes it.
ConvertResult ConvertHotlistFrom(const FileHandle& input, const std::string& outputPath,
                                 const ConvertProgress& progress = {}, int* systemError = nullptr);
