#include "file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsUsablePath(const std::string& path)
{
    return !path.empty() && path.find('\0') == std::string::npos;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

FileHandle::~FileHandle()
{
    Close();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileHandle::Close()
{
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 || errno == EINTR;
}

FileHandle OpenInputFile(const std::string& path)
{
    if (!IsUsablePath(path)) return FileHandle();
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) return FileHandle();
    return file;
}

OutputOpening OpenOutputFile(const std::string& path, const FileHandle& input, FileHandle& output)
{
    if (!IsUsablePath(path)) return OutputOpening::Failed;
    struct stat inputInfo;
    struct stat outputInfo;
    if (::fstat(input.Get(), &inputInfo) != 0) return OutputOpening::Failed;
    // Look before opening, so that nothing is created or changed when the
    // output is the input under another name.
    if (::stat(path.c_str(), &outputInfo) == 0 && SameFile(inputInfo, outputInfo)) return OutputOpening::SameAsInput;

    // Truncate only once the opened file is known not to be the input, so a
    // link swapped in after the look above cannot destroy it either.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
    if (!file.IsOpen() || ::fstat(file.Get(), &outputInfo) != 0) return OutputOpening::Failed;
    if (SameFile(inputInfo, outputInfo)) return OutputOpening::SameAsInput;
    if (S_ISREG(outputInfo.st_mode) && ::ftruncate(file.Get(), 0) != 0) return OutputOpening::Failed;
    output = std::move(file);
    return OutputOpening::Opened;
}
