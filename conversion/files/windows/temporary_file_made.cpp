// Nothing happens once the temporary file is made, but in a test program
// that defines TemporaryFileMade itself, which the linker then takes
// instead of this file (tests/windows/paused_convert_main.cpp).
#include "windows_files.h"

void TemporaryFileMade() {}
