#include "fuzz_input.h"

// The converter reads in large blocks, far larger than the inputs worth
// mutating. An input that starts with 0xFF therefore goes behind a filler of
// ignored bytes, so that it crosses a block boundary: its second byte picks a
// power of two from 4 KiB to 256 KiB, its third how far before that boundary
// the rest starts, and whether the filler ends its line there.
std::string HotlistFromFuzzInput(std::string_view input)
{
    if (input.size() < 3 || static_cast<unsigned char>(input[0]) != 0xFF) return std::string(input);
    const auto where = static_cast<unsigned char>(input[1]);
    const auto offset = static_cast<unsigned char>(input[2]);
    const std::size_t boundary = std::size_t{4096} << (where % 7);
    std::string hotlist(boundary - 1 - (offset & 0x7F), 'x');
    hotlist += (offset & 0x80) ? 'x' : '\n';
    hotlist += input.substr(3);
    return hotlist;
}
