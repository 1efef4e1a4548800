#pragma once

#include <string>
#include <string_view>

// A second, deliberately plain reading of the hotlist format: the whole input
// in memory, split at line feeds, no streaming and no buffers. It shares no
// code with the converter, so where the two disagree one of them is wrong.
// Returns the exact bytes of the bookmark page for the hotlist `input`.
std::string ModelPage(std::string_view input);
