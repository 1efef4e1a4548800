#include "scan_kernels.h"

#include <atomic>
#include <bit>
#include <cstring>

// On x86 both vector sets are built, the compiler targeting each function by
// function, and the processor's widest is chosen at run time. WebAssembly
// with SIMD has the SSE2 set alone, through emscripten's SSE2 intrinsics,
// chosen when the build was made. Elsewhere there are only the plain ones.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
#define VELVANE_X86_KERNELS 1
#else
#define VELVANE_X86_KERNELS 0
#endif
#if VELVANE_X86_KERNELS || (defined(__wasm_simd128__) && defined(__SSE2__))
#define VELVANE_SSE2_KERNELS 1
#include <immintrin.h>
#else
#define VELVANE_SSE2_KERNELS 0
#endif

namespace {

// The C library's memchr, which looks at a word at a time where it can.
std::size_t FindLineFeedsPlain(const char* base, std::size_t from, std::size_t to, std::uint32_t* out)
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

bool AppendValuePlain(FieldValue& value, const char* begin, const char* end)
{
    char* const start = value.Room(kMaxGrowth * static_cast<std::size_t>(end - begin));
    char* out = start;
    bool cut = false;
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') continue;
        if (*p == '\0') {
            cut = true;
            break;
        }
        out = PutWrittenAs(out, *p);
    }
    value.Grow(static_cast<std::size_t>(out - start));
    return !cut;
}

// Eight bytes at a time, as one number.
const unsigned char* AsciiRunEndPlain(const unsigned char* p, const unsigned char* end)
{
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if (const std::uint64_t high = word & 0x8080808080808080u; high != 0) {
            if constexpr (std::endian::native == std::endian::little) return p + std::countr_zero(high) / 8;
            break;
        }
        p += 8;
    }
    while (p != end && *p < 0x80) ++p;
    return p;
}

constexpr ScanKernels kPlain{ScanPath::Plain, FindLineFeedsPlain, AppendValuePlain, AsciiRunEndPlain};

#if VELVANE_SSE2_KERNELS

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

// Bits of the 64-byte block at `at` that lie before `to`.
[[gnu::always_inline]] inline std::uint64_t Before(std::size_t at, std::size_t to)
{
    const std::size_t left = to - at;
    return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
}

// The two vector sets differ only in their width and instructions:
// scan_kernel_walks.inc holds the walks, built once for each block kind K
// and its target.

#define VELVANE_KERNEL_TARGET
namespace sse2 {

struct K {
    using Block = __m128i;
    using Mask = std::uint32_t;
    static constexpr std::ptrdiff_t kWidth = 16;
    static Block Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(char* p, Block block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block); }
    static Block Or(Block block, char c) { return _mm_or_si128(block, _mm_set1_epi8(c)); }
    static Mask Equal(Block block, char c)
    {
        return static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(c))));
    }
    static Mask HighBits(Block block) { return static_cast<Mask>(_mm_movemask_epi8(block)); }
};

#include "scan_kernel_walks.inc"

} // namespace sse2
#undef VELVANE_KERNEL_TARGET

#if VELVANE_X86_KERNELS
#define VELVANE_KERNEL_TARGET [[gnu::target("avx2,popcnt,bmi")]]
namespace avx2 {

struct K {
    using Block = __m256i;
    using Mask = std::uint32_t;
    static constexpr std::ptrdiff_t kWidth = 32;
    VELVANE_KERNEL_TARGET static Block Load(const char* p)
    {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    VELVANE_KERNEL_TARGET static void Store(char* p, Block block)
    {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), block);
    }
    VELVANE_KERNEL_TARGET static Block Or(Block block, char c) { return _mm256_or_si256(block, _mm256_set1_epi8(c)); }
    VELVANE_KERNEL_TARGET static Mask Equal(Block block, char c)
    {
        return static_cast<Mask>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, _mm256_set1_epi8(c))));
    }
    VELVANE_KERNEL_TARGET static Mask HighBits(Block block) { return static_cast<Mask>(_mm256_movemask_epi8(block)); }
};

#include "scan_kernel_walks.inc"

} // namespace avx2
#undef VELVANE_KERNEL_TARGET
#endif

constexpr ScanKernels kSse2{ScanPath::Sse2, sse2::FindLineFeeds, sse2::AppendValue, sse2::AsciiRunEnd};
#if VELVANE_X86_KERNELS
constexpr ScanKernels kAvx2{ScanPath::Avx2, avx2::FindLineFeeds, avx2::AppendValue, avx2::AsciiRunEnd};
#endif

#endif

// The widest set this processor runs.
const ScanKernels& Best()
{
#if VELVANE_X86_KERNELS
    static const ScanKernels& best = [] () -> const ScanKernels& {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
            return kAvx2;
        return kSse2;
    }();
    return best;
#elif VELVANE_SSE2_KERNELS
    return kSse2;
#else
    return kPlain;
#endif
}

std::atomic<const ScanKernels*> forced{nullptr};

} // namespace

const ScanKernels& ActiveScanKernels()
{
    const ScanKernels* kernels = forced.load(std::memory_order_relaxed);
    return kernels != nullptr ? *kernels : Best();
}

const ScanKernels& PlainScanKernels()
{
    return kPlain;
}

const ScanKernels* ScanKernelsFor(ScanPath path)
{
    // The paths are ordered: a processor that runs one runs those before it.
    if (static_cast<int>(path) > static_cast<int>(Best().path)) return nullptr;
    switch (path) {
    case ScanPath::Plain: return &kPlain;
#if VELVANE_SSE2_KERNELS
    case ScanPath::Sse2: return &kSse2;
#endif
#if VELVANE_X86_KERNELS
    case ScanPath::Avx2: return &kAvx2;
#else
    default: break;
#endif
    }
    return nullptr;
}

const char* ScanPathName(ScanPath path)
{
    switch (path) {
    case ScanPath::Plain: return "plain";
    case ScanPath::Sse2: return "SSE2";
    case ScanPath::Avx2: return "AVX2";
    }
    return "?";
}

bool ForceScanPath(ScanPath path)
{
    const ScanKernels* kernels = ScanKernelsFor(path);
    if (kernels == nullptr) return false;
    forced.store(kernels, std::memory_order_relaxed);
    return true;
}
