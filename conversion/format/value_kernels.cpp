/*
 * Copies a field's raw bytes into a FieldValue as the page writes them, dropping CRs, escaping & <
 * > " and stopping at a NUL. AppendFieldPlain goes byte by byte; the sse2, avx2 and avx512
 * namespaces each define a K with block loads, stores and compare masks, then include the same
 * body to build on it. ValueKernelsFor picks one by scan path and returns it as a function
 * pointer.
 */
#include "value_kernels.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "line_feeds.h"

#if VELVANE_WIDE_SCAN_PATHS
#include <immintrin.h>
#endif

namespace {

// What a byte is written as, padded so that it can always be copied as eight
// bytes; size 0 for the bytes written as they are.
struct Replacement {
    char bytes[8];
    // Zero doubles as the test for an ordinary byte, so every real replacement needs a size above
    // zero.
    std::size_t size;
};

constexpr std::array<Replacement, 256> MakeReplacements()
{
    std::array<Replacement, 256> table{};
    table['&'] = {"&amp;", 5};
    table['<'] = {"&lt;", 4};
    table['>'] = {"&gt;", 4};
    table['"'] = {"&quot;", 6};
    return table;
}

constexpr std::array<Replacement, 256> kReplacements = MakeReplacements();

// Copies eight bytes whatever the size, then steps by the size: for < the four bytes of &lt;
// count, and the zeros after them lie past the returned end. A byte of size 0 would be lost here,
// so the caller tests for it first.
[[gnu::always_inline]] inline char* PutReplacement(char* out, char c)
{
    const Replacement& replacement = kReplacements[static_cast<unsigned char>(c)];
    std::memcpy(out, replacement.bytes, sizeof replacement.bytes);
    return out + replacement.size;
}

// Every byte written costs a test here: for other processors, and for the
// few bytes of a line's head.
bool AppendFieldPlain(FieldValue& value, const char* begin, const char* end)
{
    // Asks once for the worst case, each byte growing to the six of &quot;: ten bytes in ask for
    // room for sixty.
    char* const start = value.Room(kMaxGrowth * static_cast<std::size_t>(end - begin));
    char* out = start;
    bool cut = false;
    for (const char* p = begin; p != end; ++p) {
        if (*p == '\r') continue;
        if (*p == '\0') {
            cut = true;
            break;
        }
        if (kReplacements[static_cast<unsigned char>(*p)].size != 0) {
            out = PutReplacement(out, *p);
        } else {
            *out++ = *p;
        }
    }
    // Also reached after a NUL, so the text before it is kept.
    value.Grow(static_cast<std::size_t>(out - start));
    return !cut;
}

#if VELVANE_WIDE_SCAN_PATHS

// The block kernels differ only in their width and their compares, and in
// the instructions they may use; value_kernel_body.inc holds the walks they
// share, built once for each.

#define VELVANE_KERNEL_TARGET
namespace sse2 {

struct K {
    using Block = __m128i;
    using Mask = unsigned;
    static constexpr std::ptrdiff_t kWidth = 16;
    static Block Load(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(char* p, Block block) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block); }
    // Bit i is set where byte i of the block is a CR or a NUL.
    static Mask Stops(Block block)
    {
        return static_cast<Mask>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(block, _mm_set1_epi8('\r')), _mm_cmpeq_epi8(block, _mm_setzero_si128()))));
    }
    // & and " differ from each other only in bit 2, < and > only in bit 1.
    static Mask Specials(Block block)
    {
        // Setting bit 2 turns 0x22 into 0x26, and setting bit 1 turns 0x3C into 0x3E, so two
        // compares find all four characters and no others.
        return static_cast<Mask>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(4)), _mm_set1_epi8('&')),
                         _mm_cmpeq_epi8(_mm_or_si128(block, _mm_set1_epi8(2)), _mm_set1_epi8('>')))));
    }
    // One low bit for each byte left, so 5 left give 0x1F; left must not be negative.
    static Mask Valid(std::ptrdiff_t left) { return left >= kWidth ? 0xFFFFu : (1u << left) - 1; }
};

#include "value_kernel_body.inc"

} // namespace sse2
#undef VELVANE_KERNEL_TARGET

// Allows these instructions in the marked functions alone, so they may run only on a processor
// that has them.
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
    VELVANE_KERNEL_TARGET static Mask Stops(Block block)
    {
        // movemask returns a signed int, negative when byte 31 matches; the cast makes it a plain
        // 32-bit mask.
        return static_cast<Mask>(_mm256_movemask_epi8(_mm256_or_si256(
            _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r')), _mm256_cmpeq_epi8(block, _mm256_setzero_si256()))));
    }
    VELVANE_KERNEL_TARGET static Mask Specials(Block block)
    {
        return static_cast<Mask>(_mm256_movemask_epi8(
            _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_or_si256(block, _mm256_set1_epi8(4)), _mm256_set1_epi8('&')),
                            _mm256_cmpeq_epi8(_mm256_or_si256(block, _mm256_set1_epi8(2)), _mm256_set1_epi8('>')))));
    }
    // A full block is its own case because shifting a 32-bit value by 32 is undefined.
    static Mask Valid(std::ptrdiff_t left) { return left >= kWidth ? ~Mask{0} : (Mask{1} << left) - 1; }
};

#include "value_kernel_body.inc"

} // namespace avx2
#undef VELVANE_KERNEL_TARGET

#define VELVANE_KERNEL_TARGET [[gnu::target("avx512f,avx512bw,popcnt,bmi")]]
namespace avx512 {

struct K {
    using Block = __m512i;
    using Mask = std::uint64_t;
    static constexpr std::ptrdiff_t kWidth = 64;
    VELVANE_KERNEL_TARGET static Block Load(const char* p) { return _mm512_loadu_si512(p); }
    VELVANE_KERNEL_TARGET static void Store(char* p, Block block) { _mm512_storeu_si512(p, block); }
    VELVANE_KERNEL_TARGET static Mask Stops(Block block)
    {
        // Byte compares at this width give a 64-bit mask directly and need avx512bw.
        return _mm512_cmpeq_epi8_mask(block, _mm512_set1_epi8('\r')) |
               _mm512_cmpeq_epi8_mask(block, _mm512_setzero_si512());
    }
    VELVANE_KERNEL_TARGET static Mask Specials(Block block)
    {
        return _mm512_cmpeq_epi8_mask(_mm512_or_si512(block, _mm512_set1_epi8(4)), _mm512_set1_epi8('&')) |
               _mm512_cmpeq_epi8_mask(_mm512_or_si512(block, _mm512_set1_epi8(2)), _mm512_set1_epi8('>'));
    }
    static Mask Valid(std::ptrdiff_t left) { return left >= kWidth ? ~Mask{0} : (Mask{1} << left) - 1; }
};

#include "value_kernel_body.inc"

} // namespace avx512
#undef VELVANE_KERNEL_TARGET

#endif

} // namespace

ValueKernels PlainValueKernels()
{
    return {AppendFieldPlain};
}

ValueKernels ValueKernelsFor(ScanPath path)
{
#if VELVANE_WIDE_SCAN_PATHS
    // The processor is not checked here: the caller must pass a path it supports. Plain leaves the
    // switch for the return below.
    switch (path) {
    case ScanPath::Plain: break;
    case ScanPath::Sse2: return {sse2::AppendField};
    case ScanPath::Avx2: return {avx2::AppendField};
    case ScanPath::Avx512: return {avx512::AppendField};
    }
#endif
    (void)path;
    return {AppendFieldPlain};
}
