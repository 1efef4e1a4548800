#pragma once

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "field_value.h"

// Copies of field text and values that move sixteen bytes at a time where
// the processor allows, and stop only at the few bytes that need attention.
// The plain versions serve other processors, and tests on this one.

namespace byte_scan {

#if defined(__SSE2__)
inline __m128i Load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void Store16(char* p, __m128i block)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), block);
}

inline unsigned Bits(__m128i matches)
{
    return static_cast<unsigned>(_mm_movemask_epi8(matches));
}

// One bit for each of the first `left` bytes of a block (all sixteen if more).
inline unsigned Valid(std::ptrdiff_t left)
{
    return left >= 16 ? 0xFFFFu : (1u << left) - 1;
}
#endif

// Appends [begin, end) to value with every CR dropped, up to a NUL, which
// ends a line's text; false if a NUL came. Reads up to 15 bytes past end.
inline bool AppendText(FieldValue& value, const char* begin, const char* end, bool plain)
{
    char* const start = value.Room(static_cast<std::size_t>(end - begin));
    char* out = start;
    const char* p = begin;
    bool cut = false;
#if defined(__SSE2__)
    if (!plain) {
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i zero = _mm_setzero_si128();
        while (p < end) {
            const __m128i block = Load16(p);
            Store16(out, block);
            const std::ptrdiff_t left = end - p;
            const unsigned stops = Bits(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, zero))) & Valid(left);
            if (stops == 0) {
                const std::ptrdiff_t step = left < 16 ? left : 16;
                p += step;
                out += step;
                continue;
            }
            const int clean = __builtin_ctz(stops);
            out += clean;
            p += clean;
            if (*p == '\0') {
                cut = true;
                break;
            }
            ++p;
        }
        value.Grow(static_cast<std::size_t>(out - start));
        return !cut;
    }
#endif
    (void)plain;
    for (; p != end; ++p) {
        if (*p == '\r') continue;
        if (*p == '\0') {
            cut = true;
            break;
        }
        *out++ = *p;
    }
    value.Grow(static_cast<std::size_t>(out - start));
    return !cut;
}

} // namespace byte_scan
