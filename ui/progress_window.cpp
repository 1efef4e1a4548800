/*
 * Shows how much of a conversion's input has been read and passes on the wish to stop it. ShowRead
 * takes each new pair of counts and words them with DataSize. Cancel, reached from the button or a
 * close request, raises the shared flag and freezes the text; the window stays until it is
 * destroyed.
 */
#include "progress_window.h"

#include <algorithm>
#include <cstdio>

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
    // 1048576 bytes start as 1024 KiB and leave the loop as 1.00 MiB; the second test stops at
    // EiB, the last unit.
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    return text;
}

ProgressWindow::ProgressWindow(TForm& owner, std::atomic<bool>& cancel)
    : TForm(&owner),
      cancel_(cancel),
      text_(new TLabel(this)),
      bar_(new TProgressBar(this)),
      cancelButton_(new TButton(this))
{
    SetCaption(Application != nullptr ? Application->Title() : String());
    SetClientSize(360, 100);
    text_->SetBounds(12, 10, 336, 20);
    bar_->SetBounds(12, 36, 336, 18);
    cancelButton_->SetBounds(273, 64, 75, 25);
    cancelButton_->SetCaption("Cancel");
    cancelButton_->SetCancel(true);
    cancelButton_->OnClick = [this](TObject*) { Cancel(); };
    // Closed by the user it cancels, and stays until the conversion has
    // stopped.
    OnCloseQuery = [this](TObject*, bool& CanClose) {
        Cancel();
        CanClose = false;
    };
    Loaded();
    ShowRead(0, std::nullopt);
    Show();
}

void ProgressWindow::ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)
{
    // Keeps a later timer tick from overwriting "Cancelling".
    if (cancelled_) return;
    // A size of 0 is shown like an unknown one, which also avoids dividing by it.
    if (totalBytes && *totalBytes > 0) {
        bar_->SetMarquee(false);
        // 512 of 2048 gives 25; more read than the size stays at 100.
        bar_->SetPosition(static_cast<int>(std::min(bytesRead, *totalBytes) * 100 / *totalBytes));
        text_->SetCaption(("Converting: " + DataSize(bytesRead) + " of " + DataSize(*totalBytes) + " read").c_str());
    } else {
        bar_->SetMarquee(true); // moving, without a share to show
        text_->SetCaption(("Converting: " + DataSize(bytesRead) + " read").c_str());
    }
}

void ProgressWindow::Cancel()
{
    if (cancelled_) return;
    cancelled_ = true;
    cancelButton_->SetEnabled(false);
    text_->SetCaption("Cancelling");
    cancel_ = true;
}
