#pragma once

#include <string>
#include <utility>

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
