/*
 * Builds the main form, runs the message loop and shows a std::exception that escapes.
 */
#include "program.h"

#include <exception>

#include "main.h"

int RunProgram()
{
    try {
        Application->Initialize();
        Application->CreateForm(MainForm);
        Application->Run();
    } catch (const std::exception& exception) {
        Application->ShowException(exception);
    }
    return 0;
}
