#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <optional>

class TForm;

// The modal window of a long conversion: how much of the input has been
// read, a bar, and Cancel (Escape and the close box too), which sets cancel.
// It stays until the conversion has stopped, when its owner destroys it.
class ProgressWindow {
public:
    ProgressWindow(TForm& owner, std::atomic<bool>& cancel);
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ~ProgressWindow();

    void ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);

private:
    // Cancel, Escape and the close box: the conversion is told to stop.
    void Cancel();
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<bool>& cancel_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND cancelButton_ = nullptr;
    HFONT font_ = nullptr;
    bool cancelled_ = false;
};
