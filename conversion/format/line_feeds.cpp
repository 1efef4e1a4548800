#include "line_feeds.h"

#include <bit>
#include <cstring>

#if VELVANE_WIDE_SCAN_PATHS
#include <immintrin.h>
#endif

namespace {

// The C library's memchr, which looks at a word at a time where it can.
std::size_t FindPlain(const char* base, std::size_t from, std::size_t to, std::uint32_t* out)
{
    std::uint32_t* next = out;
    const char* const end = base + to;
    for (const char* p = base + from; p != end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (p == nullptr) break;
        *next++ = static_cast<std::uint32_t>(p - base);
    }
    return static_cast<std::size_t>(next - out);
}

#if VELVANE_WIDE_SCAN_PATHS

// Turns the set bits of one 64-byte block into offsets. The first three are
// written whether they exist or not, so that the usual block, with two or
// three line feeds, costs no branch that depends on the text.
[[gnu::always_inline]] inline std::uint32_t* Flatten(std::uint32_t* out, std::uint32_t offset, std::uint64_t bits)
{
    const int count = std::popcount(bits);
    std::uint32_t* const next = out + count;
#pragma GCC unroll 3
    for (int i = 0; i < 3; ++i) {
        out[i] = offset + static_cast<std::uint32_t>(std::countr_zero(bits));
        bits &= bits - 1;
    }
    if (count > 3) {
        out += 3;
        do {
            *out++ = offset + static_cast<std::uint32_t>(std::countr_zero(bits));
            bits &= bits - 1;
        } while (bits != 0);
    }
    return next;
}

// Bits of the block at `at` that lie before `to`.
[[gnu::always_inline]] inline std::uint64_t Before(std::size_t at, std::size_t to)
{
    const std::size_t left = to - at;
    return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

std::size_t FindSse2(const char* base, std::size_t from, std::size_t to, std::uint32_t* out)
{
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const auto mask = [lineFeed](const char* p) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineFeed))));
    };
    std::uint32_t* next = out;
    for (std::size_t at = from; at < to; at += 64) {
        const char* const p = base + at;
        const std::uint64_t bits = mask(p) | mask(p + 16) << 16 | mask(p + 32) << 32 | mask(p + 48) << 48;
        next = Flatten(next, static_cast<std::uint32_t>(at), bits & Before(at, to));
    }
    return static_cast<std::size_t>(next - out);
}

[[gnu::target("avx2,popcnt,bmi")]] std::size_t FindAvx2(const char* base, std::size_t from, std::size_t to,
                                                       std::uint32_t* out)
{
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    std::uint32_t* next = out;
    for (std::size_t at = from; at < to; at += 64) {
        const char* const p = base + at;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const std::uint64_t bits =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeed))) |
            static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeed))))
                << 32;
        next = Flatten(next, static_cast<std::uint32_t>(at), bits & Before(at, to));
    }
    return static_cast<std::size_t>(next - out);
}

[[gnu::target("avx512f,avx512bw,popcnt,bmi")]] std::size_t FindAvx512(const char* base, std::size_t from,
                                                                     std::size_t to, std::uint32_t* out)
{
    const __m512i lineFeed = _mm512_set1_epi8('\n');
    std::uint32_t* next = out;
    for (std::size_t at = from; at < to; at += 64) {
        const __m512i block = _mm512_loadu_si512(base + at);
        const std::uint64_t bits = _mm512_cmpeq_epi8_mask(block, lineFeed);
        next = Flatten(next, static_cast<std::uint32_t>(at), bits & Before(at, to));
    }
    return static_cast<std::size_t>(next - out);
}

#endif

} // namespace

LineFeedFinder LineFeedFinderFor(ScanPath path)
{
#if VELVANE_WIDE_SCAN_PATHS
    switch (path) {
    case ScanPath::Plain: return FindPlain;
    case ScanPath::Sse2: return FindSse2;
    case ScanPath::Avx2: return FindAvx2;
    case ScanPath::Avx512: return FindAvx512;
    }
#endif
    (void)path;
    return FindPlain;
}
