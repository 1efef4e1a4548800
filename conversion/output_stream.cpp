#include "output_stream.h"

#include <array>
#include <cerrno>
#include <unistd.h>

#include "byte_scan.h"

namespace {

// What each byte that needs it is written as; empty for all others.
constexpr std::array<std::string_view, 256> MakeReplacements()
{
    std::array<std::string_view, 256> table{};
    table['&'] = "&amp;";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['"'] = "&quot;";
    table['\n'] = "\r\n";
    return table;
}

constexpr std::array<std::string_view, 256> kReplacements = MakeReplacements();

} // namespace

OutputStream::OutputStream(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

void OutputStream::WriteEscaped(std::string_view value)
{
    const char* run = value.data();
    const char* const end = run + value.size();
    ForEachEscapable(run, end, [&](const char* special) {
        Put(run, special - run);
        const std::string_view replacement = kReplacements[static_cast<unsigned char>(*special)];
        Put(replacement.data(), replacement.size());
        run = special + 1;
    });
    Put(run, end - run);
}

bool OutputStream::Flush()
{
    Drain();
    return !failed_;
}

void OutputStream::PutLarge(const char* bytes, std::size_t count)
{
    Drain();
    if (count >= kCapacity) {
        WriteAll(bytes, count);
        return;
    }
    std::memcpy(buffer_.get(), bytes, count);
    used_ = count;
}

void OutputStream::Drain()
{
    WriteAll(buffer_.get(), used_);
    used_ = 0;
}

void OutputStream::WriteAll(const char* bytes, std::size_t count)
{
    while (count > 0 && !failed_) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            failed_ = true;
            return;
        }
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}
