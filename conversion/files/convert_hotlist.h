#pragma once

// The converter's one entry for the programs that convert files: the
// command line and the window include this header alone.

#include <string>
#include <utility>

#include "convert_progress.h"
#include "convert_result.h"
#include "text_encoding.h"

// An input or output of a conversion: a path, handed to the file system
// unchanged (an empty one names no file), or the process's standard stream:
// standard input as an input, standard output as an output.
class FileOperand {
public:
    FileOperand(std::string path) : path_(std::move(path)) {}
    FileOperand(const char* path) : path_(path) {}
    static FileOperand Standard() { return FileOperand(); }

    bool IsStandard() const { return standard_; }
    const std::string& Path() const { return path_; }

private:
    FileOperand() : standard_(true) {}

    std::string path_;
    bool standard_ = false;
};

// Reads the hotlist input in one pass and writes its bookmark page to output.
// The input is never written. Ok means the whole page is in place on disk.
//
// A regular file or a new name as output gets the page in a new temporary
// file beside it, which replaces it only once the whole page is written and
// on disk; on any failure, and when progress cancels, the output is exactly
// as it was. A symbolic link stays a link and the file it ends at is
// replaced, where the system would follow the link for this user and that
// file could be opened for writing. What cannot be replaced is written in
// place: a file that is not a regular file, standard output, an open
// descriptor named as /dev/stdout, /dev/fd/N or /proc/PID/fd/N (added to, as
// the shell opened it), and a writable file in a folder that takes no new
// file. One same-file rule: a regular file that would be read and written
// (under any name, any link, or standard output appending to it) is refused
// with SameFile before anything is written.
//
// reason, if given, receives the system's words for why a failure happened,
// or is left empty where the system gave none. encoding says how the input's
// encoding is found, and report, if given, hears which it was, once the
// input is open.
ConvertResult ConvertHotlist(const FileOperand& input, const FileOperand& output, const ConvertProgress& progress = {},
                             std::string* reason = nullptr, const InputEncoding& encoding = {},
                             EncodingReport* report = nullptr);

// Called first thing in main by a program that converts files: gives the
// standard streams that are closed a harmless stand-in, so that no file the
// program opens takes their place (a closed one still fails as an operand),
// and has every signal that would end the program remove the temporary file
// first; a file-size limit then fails a write instead of ending the program.
void PrepareProcess();
