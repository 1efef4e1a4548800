// A conversion off the window's thread, on Win32: the same behaviour as the
// Qt back end's (see conversion_run.h), in a message loop of its own.
#include "conversion_run.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "conversion_worker.h"
#include "progress_window.h"
#include "vcl/forms.h"

namespace {

constexpr UINT kWorkDone = WM_APP + 1;

// Keys and the mouse; a dropped file goes on to the form, which lets it go
// while it waits.
bool IsInput(UINT message)
{
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

} // namespace

ConvertResult RunConversion(TForm& window, const ConversionWork& work)
{
    HWND form = window.Handle();
    ConversionWorker worker(work, [form] { PostMessageW(form, kWorkDone, 0, 0); });
    window.BeginWait(&worker.CancelFlag());

    // The window keeps repainting but takes no input until the work ends;
    // after a while the progress window shows, and takes the keyboard.
    std::unique_ptr<ProgressWindow> progressWindow;
    const UINT_PTR delay = SetTimer(nullptr, 0, kProgressDelayMs, nullptr);
    UINT_PTR ticker = 0;
    const auto showProgress = [&] { progressWindow->ShowRead(worker.BytesRead(), worker.TotalBytes()); };
    std::optional<int> quitCode;
    MSG msg;
    while (!worker.Done()) {
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
            quitCode = static_cast<int>(msg.wParam);
            break;
        }
        if (msg.hwnd == nullptr && msg.message == WM_TIMER) {
            if (msg.wParam == delay && progressWindow == nullptr) {
                KillTimer(nullptr, delay);
                progressWindow = std::make_unique<ProgressWindow>(window, worker.CancelFlag());
                showProgress();
                ticker = SetTimer(nullptr, 0, 100, nullptr);
            } else if (msg.wParam == ticker && progressWindow != nullptr) {
                showProgress();
            }
            continue;
        }
        if (IsInput(msg.message) && msg.hwnd != nullptr && GetAncestor(msg.hwnd, GA_ROOT) == form) continue;
        if (TApplication::PreTranslateMessage(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // Also ended by the application quitting: the work stops then.
    worker.Wait();
    KillTimer(nullptr, delay);
    if (ticker != 0) KillTimer(nullptr, ticker);
    if (progressWindow != nullptr) {
        progressWindow.reset();
        SetActiveWindow(form);
    }
    window.EndWait();
    if (quitCode) PostQuitMessage(*quitCode);
    return worker.Result();
}
