// The bodies of the forms unit that every port shares.
#include "forms.h"

#include <stdexcept>

TApplication* Application = nullptr;

TCustomApplication::~TCustomApplication() = default;

void TCustomApplication::AddForm(std::unique_ptr<TForm> form)
{
    // The first form added is the main one; its pointer is taken before the move empties form.
    if (mainForm_ == nullptr) mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TCustomApplication::DestroyForms()
{
    forms_.clear();
    mainForm_ = nullptr;
}

void TCustomApplication::HandleException()
{
    try {
        // Rethrows the exception in flight, so this may run only inside a catch block; elsewhere a
        // bare throw calls std::terminate.
        throw;
    } catch (const std::exception& exception) {
        ShowException(exception);
    } catch (...) {
        ShowException(std::runtime_error("Unknown exception"));
    }
}

bool TCustomForm::CloseQuery()
{
    // Stays true, letting the form close, without a handler or when one throws before changing it.
    bool canClose = true;
    if (OnCloseQuery) CallHandler([&] { OnCloseQuery(dynamic_cast<TObject*>(this), canClose); });
    return canClose;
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
