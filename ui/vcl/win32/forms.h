#pragma once

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "system.h"

// main.h is shared with the Qt back end, whose meta-object compiler reads
// these marks; here they mark nothing.
#define Q_OBJECT
#define slots

// The base of everything the form owns.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

class TForm;

// A component belongs to its owner, which deletes it with itself.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* Owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }

private:
    TComponent* owner_;
    std::vector<TComponent*> components_; // in the order they were made
};

// A component with a window of its own, placed on its owner's client area in
// pixels at 96 DPI; the form scales the places to its screen's density.
class TWinControl : public TComponent {
public:
    // Makes the control's window, a child of the owner's.
    TWinControl(TWinControl* Owner, const wchar_t* windowClass, DWORD style);
    ~TWinControl() override;

    HWND Handle() const { return handle_; }
    TForm* Form() const { return form_; }

    void SetBounds(int left, int top, int width, int height);
    RECT BoundsRect() const { return bounds_; }
    void SetCaption(const String& caption);
    String Caption() const { return caption_; }
    // Puts the window where its place is at the form's density and scroll.
    virtual void Place();

    // What assistive technology reads for the control: its name (the
    // caption unless set) and its description, read after the name.
    void SetAccessibleName(const String& name);
    void SetAccessibleDescription(const String& description);
    String AccessibleName() const { return accessibleName_; }
    String AccessibleDescription() const { return accessibleDescription_; }

protected:
    // A form's own window is made by TForm.
    explicit TWinControl(std::nullptr_t);
    void SetHandle(HWND handle) { handle_ = handle; }

    RECT bounds_{};
    String caption_;

private:
    friend class TForm;
    void AnswerAccessibility();

    HWND handle_ = nullptr;
    TForm* form_ = nullptr;
    String accessibleName_;
    String accessibleDescription_;
};

// A top-level window whose controls sit at fixed places in its client area.
// Controls reaching past the client area bring up scroll bars; resizing the
// window never moves them. The tab order is the order of the window's
// children; the focus returns to the control that had it when the window
// is activated again.
class TForm : public TWinControl {
public:
    explicit TForm(TWinControl* Owner = nullptr);
    ~TForm() override;

    void SetFontName(const String& name);
    void SetFontHeight(int height);
    // The size of the client area at 96 DPI.
    void SetClientSize(int width, int height);
    void SetAcceptDrops(bool accept);
    void SetTabOrder(std::initializer_list<TWinControl*> controls);

    // The screen density the form is laid out for, and a length at 96 DPI
    // scaled to it.
    UINT Dpi() const { return dpi_; }
    int Scale(int pixels) const;
    HFONT Font() const { return font_; }
    POINT ScrollPos() const { return scroll_; }
    // Fits the scroll bars to the farthest control, after one has moved or
    // grown: each shows only while a control reaches past the client area.
    void UpdateScrollRange();
    // A button took the focus: it is drawn as the default button, the one
    // Return presses, and every other button as a plain one.
    void FocusMovedTo(HWND button);

    // Files dropped on the form, as the file system names them.
    std::function<void(TObject* Sender, const TStrings& Files)> OnDropFiles;

    // While the form waits for work off its thread: it takes no input (the
    // caller's message loop filters it), shows the busy cursor, and closing
    // it sets cancel and closes it once the work has ended.
    void BeginWait(std::atomic<bool>* cancel);
    void EndWait();
    bool IsWaiting() const { return waitCancel_ != nullptr; }

protected:
    // Ends building the form: fonts, label sizes and the scroll range.
    void Loaded();

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    std::vector<TWinControl*> Controls() const;
    TWinControl* ControlOf(HWND window) const;
    void MakeFont();
    void Relayout();
    void ScrollTo(int x, int y);
    void DropFiles(HDROP drop);
    void ShowAsDefault(HWND button);

    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    String fontName_;
    int fontHeight_ = -12;
    SIZE clientSize_{0, 0};
    POINT scroll_{0, 0};
    HWND lastFocus_ = nullptr;
    std::atomic<bool>* waitCancel_ = nullptr;
    bool closeWhenDone_ = false;
};

// The application object: owns the forms, runs the message loop and shows
// exceptions that escape event handlers (see CallHandler).
class TApplication {
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    void Initialize();
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }
    // Shows the main form in the show state the program was started with
    // and runs the message loop until it closes.
    int Run();
    void ShowException(const std::exception& exception);
    void HandleException();

    // Captions message boxes: the executable's file name without its
    // extension, unless set.
    String Title() const;
    void SetTitle(const String& title) { title_ = title; }
    TForm* MainForm() const { return mainForm_; }

    // The keyboard's part of a message loop: Return on a button presses it,
    // Tab moves the focus, Escape cancels a dialog. True when it took msg.
    static bool PreTranslateMessage(MSG& msg);

private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    String title_;
    bool comReady_ = false;
};

extern TApplication* Application;

// Tells assistive technology text about control without showing anything:
// the control's description becomes text, and the change is signalled, so
// that a screen reader reads it out for the control with the focus.
void Announce(TWinControl* control, const String& text);

// Runs an event handler of the program's own: the one place that catches
// what it throws, as nothing may unwind through Windows' own frames. The
// exception is shown and the window goes on.
void CallHandler(const std::function<void()>& handler);
