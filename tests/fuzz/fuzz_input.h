#pragma once

#include <string>
#include <string_view>

// The hotlist file that the fuzz target converts for one fuzz input: the
// input itself, or, when it starts with 0xFF, the rest of it placed behind a
// long ignored filler so that it crosses a read-block boundary.
std::string HotlistFromFuzzInput(std::string_view input);
