#pragma once

#include <string>

// An open file descriptor, closed when it goes out of scope.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    ~FileHandle();

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Closes now; false if the system reports that buffered data was lost.
    bool Close();

private:
    int fd_ = -1;
};

// Opens a file for reading. Fails, with errno set, for a path that names no
// file, cannot be read, holds a NUL byte, or is a directory.
FileHandle OpenInputFile(const std::string& path);
