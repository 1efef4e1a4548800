#pragma once

// The Windows port of vcl/stdctrls.h; include that header, not this one.
#include <windows.h>

#include <string>

#include "vcl/forms.h"
#include "vcl/system.h"

// A push button whose click runs OnClick. With the focus, Return and keypad
// Enter press it, as Space does, and it is drawn as the default button.
class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* Owner);
    ~TButton() override;

    TNotifyEvent OnClick;
    void Click();
    // The form's cancel button, which Escape presses.
    void SetCancel(bool cancel) { cancel_ = cancel; }
    bool IsCancel() const { return cancel_; }

private:
    bool cancel_ = false;
};

// A line of plain text that sizes itself to its caption. Every character
// shows as it is: "&" marks no shortcut.
class TLabel : public TWinControl {
public:
    explicit TLabel(TWinControl* Owner);

    void SetCaption(const String& caption);
    // Shows a path with marks for direction around its separators, so that
    // a right-to-left name does not move the separators and names around
    // it. Caption() stays the path as given.
    void ShowPath(const String& path);
    // Fits the label to its caption, growing to the right from its place.
    void AdjustBounds();
    void Place() override;

private:
    void Show(std::wstring shown);

    std::wstring shown_;
    SIZE sizePixels_{0, 0}; // measured at the form's density
};
