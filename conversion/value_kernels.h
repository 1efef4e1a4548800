#pragma once

#include "field_value.h"
#include "scan_path.h"

// The copies of field values, in and out, for each scan path. Both move
// whole blocks and stop only at the few bytes that need attention; a wide
// block holds most values whole.
struct ValueKernels {
    // Appends [begin, end) to value with every CR dropped, up to a NUL, which
    // ends a line's text; false if a NUL came. Reads up to 63 bytes past end.
    bool (*appendText)(FieldValue& value, const char* begin, const char* end);
    // Writes [begin, end) at out with & < > " replaced by their HTML character
    // references; returns the new end. out has room for OutputStream's worst
    // case and 128 bytes more; reads up to 127 bytes past end.
    char* (*escape)(char* out, const char* begin, const char* end);
};

ValueKernels ValueKernelsFor(ScanPath path);
