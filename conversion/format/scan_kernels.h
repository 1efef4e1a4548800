#pragma once

#include <cstddef>
#include <cstdint>

#include "value_escapes.h"

// The passes of the conversion over the bytes themselves: listing a
// stretch's line feeds, taking a field's value into the form the page
// writes, finding where a run of ASCII ends, and checking the page's UTF-8.
// One set of kernels per
// instruction set, each giving exactly the same results; the widest one the
// processor runs is chosen once (for WebAssembly, when it is built).
enum class ScanPath {
    Plain, // a byte at a time: any processor, and WebAssembly without SIMD
    Sse2,  // sixteen bytes at a time: every x86-64 (the UTF-8 check needs SSSE3), and WebAssembly with SIMD
    Avx2,  // thirty-two
};

// Where an escaped value ended, and whether its text was whole: false if a
// NUL cut it.
struct EscapedValue {
    char* end;
    bool whole;
};

struct ScanKernels {
    ScanPath path;
    // Writes to out, in order, the offsets from base of the line feeds in
    // base[from, to), and returns how many there are. May read 63 bytes past
    // `to`; out must have room for to - from + kLineFeedSlack offsets.
    std::size_t (*findLineFeeds)(const char* base, std::size_t from, std::size_t to, std::uint32_t* out);
    // Writes [begin, end) at out as the page writes it: every CR dropped,
    // & < > " replaced by their HTML character references, and cut at a NUL,
    // which ends a line's text. out has room for kMaxGrowth times the text
    // and kEscapeSlack more bytes, which the kernel may overwrite. May read
    // 63 bytes past end.
    EscapedValue (*escapeValue)(char* out, const char* begin, const char* end);
    // The first byte in [p, end) above 0x7F, or end: the page's text and
    // most names are long runs of ASCII. Reads nothing past end.
    const unsigned char* (*asciiRunEnd)(const unsigned char* p, const unsigned char* end);
    // ValidUtf8Length (utf8.h): the length of the longest start of
    // [p, p + count) that is whole, valid UTF-8 characters. Reads nothing
    // past p + count.
    std::size_t (*validUtf8Length)(const char* p, std::size_t count);
    // How many bytes of [p, p + count) are above 0x7F. Reads nothing past
    // p + count.
    std::size_t (*bytesAbove7F)(const unsigned char* p, std::size_t count);
};

inline constexpr std::size_t kLineFeedSlack = 8;
// Room that the value kernel may write past what it writes: a whole block
// stored at its end.
inline constexpr std::size_t kEscapeSlack = 64;

// The kernels that conversions started from now on use.
const ScanKernels& ActiveScanKernels();
// The plain kernels read nothing past the end of what they are given.
const ScanKernels& PlainScanKernels();
// The kernels of path, or null where this build or processor lacks them.
const ScanKernels* ScanKernelsFor(ScanPath path);
const char* ScanPathName(ScanPath path);
// For tests and the benchmark: makes later conversions take path, so that
// each path runs on a machine that would choose another. False, changing
// nothing, where path is not available.
bool ForceScanPath(ScanPath path);
