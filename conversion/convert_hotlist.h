#pragma once

#include <string>

#include "convert_result.h"

// Reads the hotlist at inputPath in one pass and writes its bookmark page to
// outputPath. Paths are byte strings handed to the file system unchanged; an
// empty one names no file. The input is never truncated or written.
ConvertResult ConvertHotlist(const std::string& inputPath, const std::string& outputPath);
