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

EscapedValue EscapeValuePlain(char* out, const char* begin, const char* end)
{
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') continue;
        if (*p == '\0') return {out, false};
        out = PutWrittenAs(out, *p);
    }
    return {out, true};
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

// A character at a time past each run of ASCII, which RunEnd passes over.
template <const unsigned char* (*RunEnd)(const unsigned char*, const unsigned char*)>
std::size_t ValidUtf8LengthBy(const char* text, std::size_t count)
{
    const auto* const begin = reinterpret_cast<const unsigned char*>(text);
    const auto* const end = begin + count;
    const unsigned char* p = begin;
    while (p != end) {
        if (*p < 0x80) {
            p = RunEnd(p, end);
            if (p == end) break;
        }
        const unsigned char lead = *p;
        std::size_t length;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) lower = 0xA0;
            if (lead == 0xED) upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) lower = 0x90;
            if (lead == 0xF4) upper = 0x8F;
        } else {
            return static_cast<std::size_t>(p - begin);
        }
        if (static_cast<std::size_t>(end - p) < length || p[1] < lower || p[1] > upper)
            return static_cast<std::size_t>(p - begin);
        for (std::size_t i = 2; i < length; ++i)
            if (p[i] < 0x80 || p[i] > 0xBF) return static_cast<std::size_t>(p - begin);
        p += length;
    }
    return count;
}

constexpr auto ValidUtf8LengthPlain = ValidUtf8LengthBy<AsciiRunEndPlain>;

// Eight bytes at a time, their high bits summed by one multiplication (no
// processor's count instruction is assumed).
std::size_t BytesAbove7FPlain(const unsigned char* p, std::size_t count)
{
    std::size_t above = 0;
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        above += static_cast<std::size_t>(((word & 0x8080808080808080u) >> 7) * 0x0101010101010101u >> 56);
    }
    for (; i < count; ++i) above += p[i] >> 7;
    return above;
}

constexpr ScanKernels kPlain{ScanPath::Plain,    FindLineFeedsPlain,   EscapeValuePlain,
                             AsciiRunEndPlain,   ValidUtf8LengthPlain, BytesAbove7FPlain};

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

// The UTF-8 check's lookups of sixteen bytes (pshufb) and shifts across
// blocks (palignr) are SSSE3's: the SSE2 set's check is built for it, and
// chosen only where the processor has it (Sse2Kernels below).
#if defined(__SSSE3__)
#define VELVANE_SSSE3_TARGET
#else
#define VELVANE_SSSE3_TARGET [[gnu::target("ssse3")]]
#endif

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

    // For utf8_check_walk.inc.
    static Block Zero() { return _mm_setzero_si128(); }
    static Block Splat(std::uint8_t c) { return _mm_set1_epi8(static_cast<char>(c)); }
    static Block And(Block a, Block b) { return _mm_and_si128(a, b); }
    static Block Or(Block a, Block b) { return _mm_or_si128(a, b); }
    static Block Xor(Block a, Block b) { return _mm_xor_si128(a, b); }
    static bool Any(Block block) { return _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())) != 0xFFFF; }
    static Block SaturatingSub(Block block, std::uint8_t c)
    {
        return _mm_subs_epu8(block, _mm_set1_epi8(static_cast<char>(c)));
    }
    static Block HighNibbles(Block block) { return _mm_and_si128(_mm_srli_epi16(block, 4), _mm_set1_epi8(0x0F)); }
    static Block LowNibbles(Block block) { return _mm_and_si128(block, _mm_set1_epi8(0x0F)); }
    static Block Table(const std::uint8_t* entries) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)); }
    // Each byte's entry of a table of sixteen, by the byte's low four bits.
    VELVANE_SSSE3_TARGET static Block Lookup(Block table, Block nibbles) { return _mm_shuffle_epi8(table, nibbles); }
    // Each byte's n-th byte before it, reaching back into the block before.
    template <int n>
    VELVANE_SSSE3_TARGET static Block Before(Block block, Block before)
    {
        return _mm_alignr_epi8(block, before, 16 - n);
    }
    // The number of bytes above 0x7F, summed in each half by psadbw: SSE2
    // has no count of bits.
    static std::size_t HighCount(Block block)
    {
        const __m128i sums = _mm_sad_epu8(_mm_and_si128(_mm_srli_epi16(block, 7), _mm_set1_epi8(1)), _mm_setzero_si128());
        return static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
    }
};

#include "scan_kernel_walks.inc"
#define VELVANE_UTF8_TARGET VELVANE_SSSE3_TARGET
#include "utf8_check_walk.inc"
#undef VELVANE_UTF8_TARGET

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

    // For utf8_check_walk.inc.
    VELVANE_KERNEL_TARGET static Block Zero() { return _mm256_setzero_si256(); }
    VELVANE_KERNEL_TARGET static Block Splat(std::uint8_t c) { return _mm256_set1_epi8(static_cast<char>(c)); }
    VELVANE_KERNEL_TARGET static Block And(Block a, Block b) { return _mm256_and_si256(a, b); }
    VELVANE_KERNEL_TARGET static Block Or(Block a, Block b) { return _mm256_or_si256(a, b); }
    VELVANE_KERNEL_TARGET static Block Xor(Block a, Block b) { return _mm256_xor_si256(a, b); }
    VELVANE_KERNEL_TARGET static bool Any(Block block) { return _mm256_testz_si256(block, block) == 0; }
    VELVANE_KERNEL_TARGET static Block SaturatingSub(Block block, std::uint8_t c)
    {
        return _mm256_subs_epu8(block, _mm256_set1_epi8(static_cast<char>(c)));
    }
    VELVANE_KERNEL_TARGET static Block HighNibbles(Block block)
    {
        return _mm256_and_si256(_mm256_srli_epi16(block, 4), _mm256_set1_epi8(0x0F));
    }
    VELVANE_KERNEL_TARGET static Block LowNibbles(Block block) { return _mm256_and_si256(block, _mm256_set1_epi8(0x0F)); }
    // The table of sixteen in each half: the lookup below stays in its half.
    VELVANE_KERNEL_TARGET static Block Table(const std::uint8_t* entries)
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(entries)));
    }
    VELVANE_KERNEL_TARGET static Block Lookup(Block table, Block nibbles) { return _mm256_shuffle_epi8(table, nibbles); }
    // alignr shifts each half on its own: the bytes before the upper half
    // are the lower half's, and before the lower half the last block's upper.
    template <int n>
    VELVANE_KERNEL_TARGET static Block Before(Block block, Block before)
    {
        return _mm256_alignr_epi8(block, _mm256_permute2x128_si256(before, block, 0x21), 16 - n);
    }
    VELVANE_KERNEL_TARGET static std::size_t HighCount(Block block)
    {
        return static_cast<std::size_t>(std::popcount(HighBits(block)));
    }
};

#include "scan_kernel_walks.inc"
#define VELVANE_UTF8_TARGET VELVANE_KERNEL_TARGET
#include "utf8_check_walk.inc"
#undef VELVANE_UTF8_TARGET

} // namespace avx2
#undef VELVANE_KERNEL_TARGET
#endif

constexpr ScanKernels kSse2{ScanPath::Sse2,    sse2::FindLineFeeds,   sse2::EscapeValue,
                            sse2::AsciiRunEnd, sse2::ValidUtf8Length, sse2::BytesAbove7F};
#if !defined(__SSSE3__)
// The few x86-64 processors without SSSE3 (the first, up to 2006) check
// UTF-8 a character at a time, past runs of ASCII found sixteen bytes at a
// time.
constexpr ScanKernels kSse2WithoutSsse3{ScanPath::Sse2,
                                        sse2::FindLineFeeds,
                                        sse2::EscapeValue,
                                        sse2::AsciiRunEnd,
                                        ValidUtf8LengthBy<sse2::AsciiRunEnd>,
                                        sse2::BytesAbove7F};
#endif
#if VELVANE_X86_KERNELS
constexpr ScanKernels kAvx2{ScanPath::Avx2,    avx2::FindLineFeeds,   avx2::EscapeValue,
                            avx2::AsciiRunEnd, avx2::ValidUtf8Length, avx2::BytesAbove7F};
#endif

// The SSE2 set for this processor: its UTF-8 check is built for SSSE3, which
// a build for SSSE3 (or for WebAssembly's SIMD, where emscripten maps its
// lookups onto i8x16.swizzle) always has.
const ScanKernels& Sse2Kernels()
{
#if defined(__SSSE3__)
    return kSse2;
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") ? kSse2 : kSse2WithoutSsse3;
#else
    return kSse2WithoutSsse3;
#endif
}

#endif

// The widest set this processor runs.
const ScanKernels& Best()
{
#if VELVANE_X86_KERNELS
    static const ScanKernels& best = [] () -> const ScanKernels& {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi"))
            return kAvx2;
        return Sse2Kernels();
    }();
    return best;
#elif VELVANE_SSE2_KERNELS
    return Sse2Kernels();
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
    case ScanPath::Sse2: return &Sse2Kernels();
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
