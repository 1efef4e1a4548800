#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// Told after each block the converter takes from the input, with the bytes
// read so far and the input's size where known. Returning false cancels the
// conversion before the next block.
using ConvertProgress = std::function<bool(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)>;
