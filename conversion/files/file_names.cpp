#include "file_names.h"

#include <atomic>
#include <chrono>

UnusablePath WhyUnusable(const std::string& path)
{
    if (path.empty()) return UnusablePath::Empty;
    if (path.find('\0') != std::string::npos) return UnusablePath::HoldsNul;
    return UnusablePath::No;
}

std::string TemporaryName(std::uint64_t process)
{
    // Shared by every thread that writes a page: each call mixes in a
    // value of its own, even within one tick of the clock.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (process << 40) ^ counter.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = ".velvane-";
    for (int i = 0; i < 6; ++i, x /= 62) name += kLetters[x % 62];
    return name;
}
