/*
 * Picks the instruction set for the byte scans. Best asks the processor once and keeps the answer;
 * ActiveScanPath returns that unless ForceScanPath has stored another path in forced, which then
 * holds for the whole process.
 */
#include "scan_path.h"

#include <atomic>

#include "line_feeds.h"

namespace {

ScanPath BestPath()
{
#if VELVANE_WIDE_SCAN_PATHS
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
        return ScanPath::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
        return ScanPath::Avx2;
    return ScanPath::Sse2;
#else
    return ScanPath::Plain;
#endif
}

ScanPath Best()
{
    static const ScanPath best = BestPath();
    return best;
}

// Lies outside ScanPath, whose values start at 0, so a forced Plain differs from no choice at all.
constexpr int kNotForced = -1;
std::atomic<int> forced{kNotForced};

} // namespace

ScanPath ActiveScanPath()
{
    const int path = forced.load(std::memory_order_relaxed);
    return path == kNotForced ? Best() : static_cast<ScanPath>(path);
}

const char* ScanPathName(ScanPath path)
{
    switch (path) {
    case ScanPath::Plain: return "plain";
    case ScanPath::Sse2: return "SSE2";
    case ScanPath::Avx2: return "AVX2";
    case ScanPath::Avx512: return "AVX-512";
    }
    return "?";
}

bool ScanPathAvailable(ScanPath path)
{
    // The paths are ordered: a processor that runs one runs those before it.
    return static_cast<int>(path) <= static_cast<int>(Best());
}

bool ForceScanPath(ScanPath path)
{
    // Availability is measured against Best, not the path in force, so a forced Plain can still be
    // replaced by a wider path.
    if (!ScanPathAvailable(path)) return false;
    forced.store(static_cast<int>(path), std::memory_order_relaxed);
    return true;
}
