#pragma once

// The Windows port of vcl/forms.h; include that header, not this one.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstddef>
#include <exception>
#include <initializer_list>
#include <vector>

#include "vcl/custom_forms.h"
#include "vcl/system.h"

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
    void SetCaption(const String& caption);
    String Caption() const { return caption_; }
    // Puts the window where its place is at the form's density and scroll.
    virtual void Place();

    void SetEnabled(bool enabled);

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
class TForm : public TWinControl, public TCustomForm {
public:
    explicit TForm(TWinControl* Owner = nullptr);
    ~TForm() override;

    void SetFontName(const String& name);
    void SetFontHeight(int height);
    // The size of the client area at 96 DPI.
    void SetClientSize(int width, int height);
    // Shows a form with an owner, centred on it; the main form shows with
    // Application->Run().
    void Show();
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

protected:
    // Fonts, label sizes and the scroll range.
    void Loaded() override;
    // While the form waits, the application's ProcessMessage drops its
    // input; closed meanwhile, it closes once the wait has ended.
    void WaitChanged() override;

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

    HWND ownerWindow_ = nullptr; // a dialog's owner
    DWORD style_;
    DWORD exStyle_;
    UINT dpi_ = 96;
    HFONT font_ = nullptr;
    String fontName_;
    int fontHeight_ = -12;
    SIZE clientSize_{0, 0};
    POINT scroll_{0, 0};
    HWND lastFocus_ = nullptr;
    bool closeWhenDone_ = false;
};

// The application object.
class TApplication : public TCustomApplication {
public:
    TApplication();
    ~TApplication() override;

    int Run() override;
    void ShowException(const std::exception& exception) override;

    // What every message loop of the program does with a message: input
    // for a waiting form is dropped; Return on a button presses it, Tab
    // moves the focus, Escape cancels a dialog; the rest is dispatched.
    void ProcessMessage(MSG& msg);

protected:
    String ProgramName() const override;

private:
    bool comReady_ = false;
};

// A message loop of the program's own, which a message to a window of its
// own wakes to see that it is finished.
class TMessageLoop {
public:
    TMessageLoop();
    ~TMessageLoop();
    TMessageLoop(const TMessageLoop&) = delete;
    TMessageLoop& operator=(const TMessageLoop&) = delete;

    void Run();
    void Finish();

private:
    HWND waker_ = nullptr;
    std::atomic<bool> finished_{false};
};
