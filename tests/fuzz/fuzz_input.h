#pragma once

#include <cstddef>
#include <string_view>

// How the fuzz target reads one fuzz input: its first byte is the size of the
// blocks in which the converter is handed the rest, the hotlist, so that
// records cross block boundaries at every place; 0 hands it over whole.
struct FuzzCase {
    std::string_view hotlist;
    std::size_t blockSize;
};

FuzzCase FuzzCaseFrom(std::string_view input);
