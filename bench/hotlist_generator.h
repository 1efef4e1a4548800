#pragma once

#include <cstdint>
#include <string>

// Writes a realistic hotlist of about targetBytes to path: nested folders,
// CR LF line ends, fields the converter ignores (ID=, CREATED=, CHANGED=,
// ORDER=, REMARK=), and names and URLs that need escaping. Deterministic for a
// given seed. Returns the number of link records written.
std::uint64_t GenerateHotlist(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed = 1);

// Writes a hotlist of short lines, about 27 bytes each, LF line ends: a link
// is a record line, an ID, a name, a URL and two dates, so that about two
// lines in seven are fields the page keeps; half of the names and URLs hold
// & < > or ". Every 200th link also has a long remark (2 to 34 KB) that the
// converter passes over. Deterministic for a given seed; returns the number
// of link records written.
std::uint64_t GenerateShortLineHotlist(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed = 1);
