#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class TForm;

// The modal window of a long conversion: how much of the input has been
// read, as a share of its size or, when the size is unknown (a pipe), in
// bytes, and a Cancel button; Escape and the window's close button cancel
// too, which sets cancel. It stays until the conversion has stopped, as the
// conversion finishes the block in hand first, and goes when destroyed.
//
// What it shows is decided here; how it is drawn is each port's
// (qt/progress_window.cpp, windows/progress_window.cpp), behind Window.
class ProgressWindow {
public:
    ProgressWindow(TForm& owner, std::atomic<bool>& cancel);
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ~ProgressWindow();

    void ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);

    // The port's window (progress_window_port.h).
    class Window;

private:
    void Cancel();

    std::atomic<bool>& cancel_;
    bool cancelled_ = false;
    std::unique_ptr<Window> window_;
};

// A byte count as people read it: "512 bytes", "1.50 KiB", "3.54 MiB".
std::string DataSize(std::uint64_t bytes);
