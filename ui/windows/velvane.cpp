// The program's entry on Windows: the window, and nothing else. The command
// line is ignored.
#include <windows.h>

#include "convert_hotlist.h"
#include "program.h"
#include "vcl/forms.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Before anything opens, as in the Linux entry: here it is what matters
    // to a window that a drive without a disk fails a file's opening
    // instead of asking in a box of the system's.
    PrepareProcess();
    TApplication application;
    return RunProgram();
}
