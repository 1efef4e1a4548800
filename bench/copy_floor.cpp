// The floors the conversion is measured against, as one small static
// program. Each reads INPUT through a 128 KiB buffer and writes PAGE_BYTES
// (the size of the page that the conversion writes), spread over the reads
// as the conversion spreads its page: the same system calls on the same
// amounts of data, and no work on the bytes.
//
// velvane-bench-copy plain INPUT OUTPUT PAGE_BYTES
//   writes OUTPUT in place, created or truncated.
// velvane-bench-copy durable INPUT OUTPUT PAGE_BYTES
//   puts the bytes in place the way the converter puts its page: a temporary
//   file beside OUTPUT, fsync, rename over OUTPUT, fsync the folder.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBlock = 128 * 1024;
char buffer[kBlock];

[[noreturn]] void Fail(const char* what)
{
    std::perror(what);
    std::exit(1);
}

void WriteAll(int fd, const char* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written <= 0) Fail("write");
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

void Copy(int input, int output, std::uint64_t pageBytes)
{
    struct stat info;
    if (::fstat(input, &info) != 0) Fail("fstat");
    const std::uint64_t inputBytes = static_cast<std::uint64_t>(info.st_size);
    std::uint64_t read = 0;
    std::uint64_t written = 0;
    for (;;) {
        const ssize_t count = ::read(input, buffer, kBlock);
        if (count < 0) Fail("read");
        if (count == 0) break;
        read += static_cast<std::uint64_t>(count);
        // Up to the share of the page that this much input makes.
        const std::uint64_t due = inputBytes == 0 ? pageBytes : pageBytes * read / inputBytes;
        while (written < due) {
            const std::size_t piece = due - written < kBlock ? static_cast<std::size_t>(due - written) : kBlock;
            WriteAll(output, buffer, piece);
            written += piece;
        }
    }
    while (written < pageBytes) {
        const std::size_t piece = pageBytes - written < kBlock ? static_cast<std::size_t>(pageBytes - written) : kBlock;
        WriteAll(output, buffer, piece);
        written += piece;
    }
}

int Plain(const char* inputPath, const char* outputPath, std::uint64_t pageBytes)
{
    const int input = ::open(inputPath, O_RDONLY);
    const int output = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (input < 0 || output < 0) Fail("open");
    Copy(input, output, pageBytes);
    if (::close(output) != 0) Fail("close");
    return 0;
}

int Durable(const char* inputPath, const std::string& outputPath, std::uint64_t pageBytes)
{
    const std::size_t slash = outputPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : outputPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? outputPath : outputPath.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".copy-XXXXXX";
    const int input = ::open(inputPath, O_RDONLY);
    if (input < 0) Fail("open");
    const int output = ::mkstemp(temporary.data());
    if (output < 0) Fail("mkstemp");
    Copy(input, output, pageBytes);
    ::close(input);
    if (::fchmod(output, 0644) != 0 || ::fsync(output) != 0 || ::close(output) != 0) Fail("fsync");
    if (::rename(temporary.c_str(), outputPath.c_str()) != 0) Fail("rename");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || ::fsync(dir) != 0) Fail("fsync folder");
    ::close(dir);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5) {
        const std::uint64_t pageBytes = std::strtoull(argv[4], nullptr, 10);
        if (std::strcmp(argv[1], "plain") == 0) return Plain(argv[2], argv[3], pageBytes);
        if (std::strcmp(argv[1], "durable") == 0) return Durable(argv[2], argv[3], pageBytes);
    }
    std::fprintf(stderr, "usage: velvane-bench-copy plain|durable INPUT OUTPUT PAGE_BYTES\n");
    return 2;
}
