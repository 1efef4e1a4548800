// What becomes of an exception that an event handler lets out, the same on
// both back ends: it is shown, and the message loop goes on.
#include "forms.h"

#include <stdexcept>

void TApplication::HandleException()
{
    try {
        throw;
    } catch (const std::exception& exception) {
        ShowException(exception);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

void CallHandler(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (...) {
        if (Application == nullptr) throw;
        Application->HandleException();
    }
}
