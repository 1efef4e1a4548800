#pragma once

#include <string>

#include "convert_result.h"

// The converter behind the command line: INPUT and OUTPUT as paths, where
// "-" stands for standard input and standard output. Standard output is
// written in place, as it comes; a file OUTPUT is replaced only on success.
// systemError receives the errno behind a failure, or 0.
ConvertResult ConvertOperands(const std::string& input, const std::string& output, int& systemError);
