/*
 * Moves bytes through borrowed descriptors, repeating calls that a signal interrupted and keeping
 * errno when one fails.
 */
#include "fd_streams.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

FdSource::FdSource(int fd) : fd_(fd)
{
    // Only a regular file's size says how much is coming.
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) total_ = static_cast<std::uint64_t>(info.st_size);
}

std::ptrdiff_t FdSource::ReadSome(char* buffer, std::size_t capacity)
{
    ssize_t count;
    do {
        count = ::read(fd_, buffer, capacity);
    } while (count < 0 && errno == EINTR);
    if (count < 0) error_ = errno;
    return count;
}

bool FdSink::Write(const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write that takes nothing sets no errno, so ENOSPC stands in, and returning here
            // avoids an endless loop.
            error_ = written < 0 ? errno : ENOSPC;
            return false;
        }
        // After 60 of 100 bytes are taken, the next call offers the remaining 40.
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}
