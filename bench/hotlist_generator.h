#pragma once

#include <cstdint>
#include <string>

// Writes a realistic hotlist of about targetBytes to path: nested folders,
// CR LF line ends, fields the converter ignores (ID=, CREATED=, CHANGED=,
// ORDER=, REMARK=), and names and URLs that need escaping. Deterministic for a
// given seed. Returns the number of link records written.
std::uint64_t GenerateHotlist(const std::string& path, std::uint64_t targetBytes, std::uint32_t seed = 1);
