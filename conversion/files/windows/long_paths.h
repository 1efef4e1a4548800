#pragma once

// A long name reaches the system in the \\?\ form, to which no length limit
// applies, whether or not the system has long paths turned on for programs
// that ask for them.
#include <string>

// The name as the file calls should take it: unchanged while it is short
// enough that the page's temporary file beside it is too; otherwise made
// full and clean by the system's own rules (relative parts, "." and "..",
// "/", trailing dots and spaces), which the \\?\ form would skip, and then
// given that form: "\\?\C:\..." or, for a share, "\\?\UNC\server\...".
// Names already in that form, or naming a device, are left as they are.
std::wstring SystemPathForm(const std::wstring& path);
