// The program's entry on Windows: the window, and nothing else. The command
// line is ignored.
#include <windows.h>

#include <exception>

#include "main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    TApplication application;
    try {
        Application->Initialize();
        Application->CreateForm(MainForm);
        Application->Run();
    } catch (const std::exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
