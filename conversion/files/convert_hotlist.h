#pragma once

// The converter's one entry for the programs that convert files: the
// command line and the window include this header alone.

#include <string>

#include "convert_progress.h"
#include "convert_result.h"
#include "file_operand.h"
#include "prepare_process.h"
#include "text_encoding.h"

// Reads the hotlist input in one pass and writes its bookmark page to output.
// The input is never written. Ok means the whole page is in place on disk.
//
// A regular file or a new name as output gets the page in a new temporary
// file beside it, which replaces it only once the whole page is written and
// on disk; on any failure, and when progress cancels, the output is exactly
// as it was. What cannot be replaced is written in place: standard output,
// and a file that is not a regular file (a device, a pipe). One same-file
// rule: a regular file that would be read and written (under another name,
// or as standard output) is refused with SameFile before anything is
// written. What each system does beyond this, its port's header says:
// posix/posix_files.h, windows/windows_files.h.
//
// reason, if given, receives the system's words for why a failure happened,
// or is left empty where the system gave none. encoding says how the input's
// encoding is found (a guess without a locale takes the user's own,
// user_encoding.h), and report, if given, hears which it was, once the
// input is open.
ConvertResult ConvertHotlist(const FileOperand& input, const FileOperand& output, const ConvertProgress& progress = {},
                             std::string* reason = nullptr, const InputEncoding& encoding = {},
                             EncodingReport* report = nullptr);
