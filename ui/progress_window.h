#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "vcl/comctrls.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"

// The modal window of a long conversion, over its owner and captioned with
// the application's title: how much of the input has been read, as a share
// of its size or, when the size is unknown (a pipe), in bytes, and a Cancel
// button with the focus; Escape and the window's close button cancel too,
// which sets cancel. It stays until the conversion has stopped, as the
// conversion finishes the block in hand first, and goes when destroyed.
class ProgressWindow : public TForm {
public:
    ProgressWindow(TForm& owner, std::atomic<bool>& cancel);

    void ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes);

private:
    void Cancel();

    std::atomic<bool>& cancel_;
    bool cancelled_ = false;
    TLabel* text_;
    TProgressBar* bar_;
    TButton* cancelButton_;
};

// A byte count as people read it: "512 bytes", "1.50 KiB", "3.54 MiB".
std::string DataSize(std::uint64_t bytes);
