#include "fd_streams.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

FdSource::FdSource(int fd) : fd_(fd)
{
    // Only a regular file's size says how much is coming: the rest of it
    // from where the descriptor stands (standard input may stand part-way).
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    start_ = static_cast<std::uint64_t>(at > 0 ? at : 0);
    const auto size = static_cast<std::uint64_t>(info.st_size);
    total_ = size > start_ ? size - start_ : 0;
}

std::ptrdiff_t FdSource::ReadSome(char* buffer, std::size_t capacity)
{
    ssize_t count;
    do {
        count = ::read(fd_, buffer, capacity);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        error_ = errno;
        return -1;
    }
    read_ += static_cast<std::uint64_t>(count);
    if (count == 0 && Shrank()) {
        shrank_ = true;
        return -1;
    }
    return count;
}

// A regular file that is now shorter than what was read from it, or that
// ended short of its size and is now shorter than that, was cut while it
// was read: the page would end in a cut value. Files that tell no size
// (those of /proc) are taken as they come.
bool FdSource::Shrank() const
{
    struct stat info;
    if (!total_ || *total_ == 0 || ::fstat(fd_, &info) != 0) return false;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    return size < start_ + read_ || (read_ < *total_ && size < start_ + *total_);
}

std::string FdSource::FailureReason() const
{
    return shrank_ ? "File shrank while it was read" : SystemReason(error_);
}

bool FdSink::Write(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : ENOSPC;
            return false;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

std::string SystemReason(int error)
{
    return error == 0 ? std::string() : std::string(std::strerror(error));
}
