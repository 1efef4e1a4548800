#pragma once

#include <cstddef>

#include "field_value.h"
#include "scan_path.h"

// The most one byte of a value grows to in the page ("&quot;").
inline constexpr std::size_t kMaxGrowth = 6;

// How field values are taken from a line into the form the page writes, for
// each scan path. The vector kernels move whole blocks and stop only at the
// few bytes that need attention; a wide block holds most values whole.
struct ValueKernels {
    // Appends [begin, end) to value as the page writes it: every CR dropped,
    // & < > " replaced by their HTML character references, and cut at a NUL,
    // which ends a line's text; false if a NUL came. May read up to 63 bytes
    // past end.
    bool (*appendField)(FieldValue& value, const char* begin, const char* end);
};

ValueKernels ValueKernelsFor(ScanPath path);
// The kernels that read nothing past end, for text in small local buffers.
ValueKernels PlainValueKernels();
