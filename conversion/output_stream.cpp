#include "output_stream.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Replacement text for each byte that cannot be written as it is.
constexpr std::array<std::string_view, 256> MakeReplacements()
{
    std::array<std::string_view, 256> table{};
    table[static_cast<unsigned char>('&')] = "&amp;";
    table[static_cast<unsigned char>('<')] = "&lt;";
    table[static_cast<unsigned char>('>')] = "&gt;";
    table[static_cast<unsigned char>('"')] = "&quot;";
    table[static_cast<unsigned char>('\n')] = "\r\n";
    return table;
}

constexpr auto kReplacements = MakeReplacements();

} // namespace

OutputStream::OutputStream(int fd) : fd_(fd), buffer_(new char[kCapacity]) {}

void OutputStream::Write(std::string_view text)
{
    while (!text.empty()) {
        const void* lf = std::memchr(text.data(), '\n', text.size());
        if (lf == nullptr) {
            Put(text.data(), text.size());
            return;
        }
        const std::size_t run = static_cast<const char*>(lf) - text.data();
        Put(text.data(), run);
        Put("\r\n", 2);
        text.remove_prefix(run + 1);
    }
}

void OutputStream::WriteEscaped(std::string_view value)
{
    const char* run = value.data();
    const char* const end = run + value.size();
    for (const char* p = run; p != end; ++p) {
        const std::string_view replacement = kReplacements[static_cast<unsigned char>(*p)];
        if (replacement.empty()) continue;
        Put(run, p - run);
        Put(replacement.data(), replacement.size());
        run = p + 1;
    }
    Put(run, end - run);
}

bool OutputStream::Flush()
{
    Drain();
    return !failed_;
}

void OutputStream::Put(const char* bytes, std::size_t count)
{
    if (count > kCapacity - used_) {
        Drain();
        if (count >= kCapacity) {
            WriteAll(bytes, count);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes, count);
    used_ += count;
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
