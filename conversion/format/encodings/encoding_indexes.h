#pragma once

#include <cstdint>

#include "text_encoding.h"

// The Encoding Standard's indexes (pointer to code point, 0 for none) and
// labels, generated into encoding_indexes.cpp.
namespace encoding_index {

extern const char16_t kSingleByte[27][128];
extern const char16_t kJis0208[11280];
extern const char16_t kJis0212[8836];
extern const char16_t kEucKr[23940];
extern const char16_t kGb18030[23940];
extern const char32_t kBig5[19782];
// Pairs of pointer and code point, by pointer.
extern const std::uint32_t kGb18030Ranges[414];

struct Label {
    const char* label;
    Encoding encoding;
};
// Sorted by label.
extern const Label kLabels[224];

} // namespace encoding_index
