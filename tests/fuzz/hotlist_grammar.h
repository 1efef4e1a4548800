#pragma once

#include <cstdint>
#include <random>
#include <string>

// Builds a random hotlist from the shapes the format knows: record starts with
// and without trailing bytes, fields behind zero, one or two leading bytes of
// any kind, folder ends, free text, empty lines, CR, NUL and 0x1A in awkward
// places, and lines far longer than any fixed buffer. The same seed always
// gives the same hotlist.
std::string RandomHotlist(std::mt19937& rng);
