// What the progress window shows, for both ports' windows.
#include "progress_window.h"

#include <algorithm>
#include <cstdio>

#include "progress_window_port.h"

std::string DataSize(std::uint64_t bytes)
{
    char text[64];
    if (bytes < 1024) {
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
        return text;
    }
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return text;
}

ProgressWindow::ProgressWindow(TForm& owner, std::atomic<bool>& cancel)
    : cancel_(cancel), window_(Window::Make(owner, [this] { Cancel(); }))
{
    ShowRead(0, std::nullopt);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)
{
    if (cancelled_) return;
    if (totalBytes && *totalBytes > 0) {
        window_->SetShare(static_cast<int>(std::min(bytesRead, *totalBytes) * 100 / *totalBytes));
        window_->SetText("Converting: " + DataSize(bytesRead) + " of " + DataSize(*totalBytes) + " read");
    } else {
        window_->SetShare(std::nullopt);
        window_->SetText("Converting: " + DataSize(bytesRead) + " read");
    }
}

void ProgressWindow::Cancel()
{
    if (cancelled_) return;
    cancelled_ = true;
    window_->DisableCancel();
    window_->SetText("Cancelling");
    cancel_ = true;
}
