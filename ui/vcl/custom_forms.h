#pragma once

// The part of unit forms that each port's classes are built on: what every
// form and the application object do alike, whatever draws them. Include
// vcl/forms.h, which includes this with the port.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vcl/system.h"

class TForm;

// Files dropped on a form, as the file system names them.
using TDropFilesEvent = std::function<void(TObject* Sender, const TStrings& Files)>;
// Asked before the user closes a form (its close box, or the system's
// command); CanClose set false keeps it open.
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

// What the port's TForm has of the layer: dropped files, the question
// before the user closes it, and the wait for work off the form's thread.
class TCustomForm {
public:
    TCustomForm(const TCustomForm&) = delete;
    TCustomForm& operator=(const TCustomForm&) = delete;
    virtual ~TCustomForm() = default;

    // Files dragged from elsewhere and dropped on the form.
    TDropFilesEvent OnDropFiles;
    TCloseQueryEvent OnCloseQuery;

    // While the form waits for work off its thread, from BeginWait(cancel)
    // until EndWait(): it takes no input, shows the busy cursor, and closing
    // it sets cancel. Qt takes the window away at once; Windows keeps it
    // until the wait ends, then closes it.
    void BeginWait(std::atomic<bool>& cancel)
    {
        waitCancel_ = &cancel;
        WaitChanged();
    }
    void EndWait()
    {
        waitCancel_ = nullptr;
        WaitChanged();
    }
    bool IsWaiting() const { return waitCancel_ != nullptr; }

protected:
    TCustomForm() = default;

    // Ends building the form from its stored description: what the port
    // does once the controls are in their places.
    virtual void Loaded() = 0;
    // The port's side of BeginWait and EndWait: input and the cursor.
    virtual void WaitChanged() = 0;
    // The form was closed while it waits.
    void CancelWait() { *waitCancel_ = true; }
    // Whether the user may close the form now: OnCloseQuery's answer.
    bool CloseQuery();

private:
    std::atomic<bool>* waitCancel_ = nullptr;
};

// The part of the application object that every port shares: the forms it
// owns, the first of them the main form; its title; and the exceptions that
// escape event handlers, which it shows.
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

    // Shows the main form (in the show state the program was started with,
    // where the system gives one) and runs the message loop until it
    // closes; returns the loop's status.
    virtual int Run() = 0;

    // Captions message boxes: the executable's file name without its
    // extension.
    String Title() const { return ProgramName(); }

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
};
