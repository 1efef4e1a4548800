#pragma once

// What each port's progress window provides (qt/progress_window.cpp,
// windows/progress_window.cpp): a modal window over its owner, captioned with
// the application's title, with a line of text, a bar and a Cancel button
// that has the focus. Destroying it closes it for good.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "progress_window.h"

class ProgressWindow::Window {
public:
    virtual ~Window() = default;

    // The line of text (UTF-8).
    virtual void SetText(const std::string& text) = 0;
    // The bar at percent, or moving without a share.
    virtual void SetShare(std::optional<int> percent) = 0;
    // Cancel no longer enabled, once the conversion has been told to stop.
    virtual void DisableCancel() = 0;

    // Cancel, Escape and the close button call cancel.
    static std::unique_ptr<Window> Make(TForm& owner, std::function<void()> cancel);
};
