/*
 * Ties each descriptor to one handle that closes it once, and opens inputs with errno left to
 * explain a refusal.
 */
#include "file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>


FileHandle::~FileHandle()
{
    Close();
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        // Otherwise both handles would close the same descriptor.
        other.fd_ = -1;
    }
    return *this;
}

bool FileHandle::Close()
{
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Cleared even when close fails, so a later Close returns true and cannot hit a reused number.
    fd_ = -1;
    return result == 0 || errno == EINTR;
}

FileHandle OpenInputFile(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos) {
        errno = path.empty() ? ENOENT : EINVAL;
        return FileHandle();
    }
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen()) return file;
    struct stat info;
    int error = 0;
    if (::fstat(file.Get(), &info) != 0) {
        error = errno;
    } else if (S_ISDIR(info.st_mode)) {
        error = EISDIR;
    }
    if (error == 0) return file;
    // Closing may change errno, so the saved error is restored afterwards.
    file.Close();
    errno = error;
    return FileHandle();
}
