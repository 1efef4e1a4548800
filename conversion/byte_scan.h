#pragma once

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Fast searches for the few bytes that need attention in long runs of
// ordinary text, sixteen bytes at a time where the processor allows.

namespace byte_scan {

template <char... Targets>
bool IsAnyOf(char c)
{
    return ((c == Targets) || ...);
}

#if defined(__SSE2__)
// One bit for each of the sixteen bytes at p that is one of the targets.
template <char... Targets>
unsigned BlockMask(const char* p)
{
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8((_mm_cmpeq_epi8(block, _mm_set1_epi8(Targets)) | ...)));
}
#endif

// The first target byte in [p, end), or end.
template <char... Targets>
const char* FindFirst(const char* p, const char* end)
{
#if defined(__SSE2__)
    if (end - p >= 16) {
        for (; end - p > 16; p += 16)
            if (const unsigned mask = BlockMask<Targets...>(p)) return p + __builtin_ctz(mask);
        const char* const last = end - 16;
        const unsigned mask = BlockMask<Targets...>(last) & (0xFFFFu << (p - last));
        return mask != 0 ? last + __builtin_ctz(mask) : end;
    }
#endif
    while (p != end && !IsAnyOf<Targets...>(*p)) ++p;
    return p;
}

} // namespace byte_scan

// A CR, which is dropped, or a NUL, which ends a line's text.
inline const char* FindCrOrNul(const char* begin, const char* end)
{
    return byte_scan::FindFirst<'\r', '\0'>(begin, end);
}
