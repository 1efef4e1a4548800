#pragma once

#include <cstddef>
#include <cstdint>

#include "scan_path.h"

// The AVX2 and AVX-512 kernels are built where the compiler can target them
// function by function; elsewhere only the plain one, and SSE2 where that is
// the baseline.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && defined(__SSE2__)
#define VELVANE_WIDE_SCAN_PATHS 1
#else
#define VELVANE_WIDE_SCAN_PATHS 0
#endif

// Writes to out, in order, the offsets from base of the line feeds in
// base[from, to), and returns how many there are. Whole 64-byte blocks are
// read from base + from on, so bytes up to 63 past `to` must be readable;
// out must have room for to - from + kLineFeedSlack offsets.
using LineFeedFinder = std::size_t (*)(const char* base, std::size_t from, std::size_t to, std::uint32_t* out);
inline constexpr std::size_t kLineFeedSlack = 8;

LineFeedFinder LineFeedFinderFor(ScanPath path);
