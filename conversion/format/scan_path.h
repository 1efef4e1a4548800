#pragma once

// The vector instructions that the byte scans of the conversion use. The
// widest path that the processor offers is chosen on first use; every path
// gives the same bytes.
enum class ScanPath {
    Plain,  // one byte at a time: any processor
    Sse2,   // sixteen bytes at a time: every x86-64
    Avx2,   // thirty-two
    Avx512, // sixty-four (AVX-512 BW)
};

// The path that conversions started from now on use.
ScanPath ActiveScanPath();
const char* ScanPathName(ScanPath path);
// Whether this build and this processor can run path.
bool ScanPathAvailable(ScanPath path);
// For tests: makes later conversions use path, so that each one runs on a
// machine that would choose another. False, changing nothing, if path is not
// available.
bool ForceScanPath(ScanPath path);
