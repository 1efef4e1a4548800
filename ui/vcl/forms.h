#pragma once

// Unit forms: the forms the program is made of, the application object
// that owns them and runs the message loop, a message loop of the program's
// own, and what becomes of an exception that an event handler lets out.
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "system.h"

class TForm;

// Files dropped on a form, as the file system names them.
using TDropFilesEvent = std::function<void(TObject* Sender, const TStrings& Files)>;

// The part of the application object that every port shares: the forms it
// owns, the first of them the main form; its title; and the exceptions that
// escape event handlers, which it shows. The port's TApplication derives
// from it, adding Run() and ShowException().
class TCustomApplication {
public:
    TCustomApplication(const TCustomApplication&) = delete;
    TCustomApplication& operator=(const TCustomApplication&) = delete;

    void Initialize() {}
    // Builds a form, stores it in reference and keeps it for the life of the
    // application. The first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }
    TForm* MainForm() const { return mainForm_; }

    // Captions message boxes. Unless set, the executable's file name without
    // its extension.
    String Title() const;
    void SetTitle(const String& title) { title_ = title; }

    // Shows exception in a box captioned with the title.
    virtual void ShowException(const std::exception& exception) = 0;
    // Shows the exception being handled; call it from a catch block.
    void HandleException();

protected:
    TCustomApplication() = default;
    virtual ~TCustomApplication();

    // The port's: the executable's file name without its extension.
    virtual String ProgramName() const = 0;
    // Destroys the forms, first thing in the port's destructor, while the
    // toolkit can still tear windows down.
    void DestroyForms();
    const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    String title_;
};

#ifdef VELVANE_VCL_WIN32
#include "win32/forms.h"
#else
#include "qt/forms.h"
#endif

static_assert(vcl::FormPort<TForm, TStrings>);
static_assert(vcl::ApplicationPort<TApplication, TCustomApplication>);
static_assert(vcl::MessageLoopPort<TMessageLoop>);

extern TApplication* Application;

// Tells assistive technology text about control without showing anything
// (the port's): a screen reader reads it out for the control with the focus.
void Announce(TWinControl* control, const String& text);

// Runs an event handler of the program's own: the one place that catches
// what it throws, as nothing may unwind through the toolkit's own frames.
// The exception is shown and the window goes on.
void CallHandler(const std::function<void()>& handler);
