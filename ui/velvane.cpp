// The program's entry: the window, and nothing else.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "main.h"

namespace {

// Qt aborts when it cannot reach a display; say why instead.
bool DisplayKnown()
{
    return std::getenv("QT_QPA_PLATFORM") != nullptr || std::getenv("DISPLAY") != nullptr ||
           std::getenv("WAYLAND_DISPLAY") != nullptr;
}

} // namespace

int main(int, char** argv)
{
    if (!DisplayKnown()) {
        std::fprintf(stderr, "velvane: no display to show the window on (DISPLAY is not set)\n");
        return 1;
    }
    // The program ignores its command line: Qt gets the program's name only.
    int argumentCount = 1;
    char* arguments[] = {argv[0], nullptr};
    TApplication application(argumentCount, arguments);
    try {
        Application->Initialize();
        Application->CreateForm(MainForm);
        Application->Run();
    } catch (const std::exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
