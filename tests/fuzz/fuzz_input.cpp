/*
 * Splits fuzz bytes without copying, so they must outlive the result.
 */
#include "fuzz_input.h"

#include <cstdint>

FuzzCase FuzzCaseFrom(std::string_view input)
{
    if (input.empty()) return {input, SIZE_MAX};
    // Unsigned, so 0xFF gives 255.
    const auto blockSize = static_cast<unsigned char>(input[0]);
    return {input.substr(1), blockSize == 0 ? SIZE_MAX : blockSize};
}
