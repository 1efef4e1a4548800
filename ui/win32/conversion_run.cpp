// A conversion off the window's thread, on Win32: the same behaviour as the
// Qt back end's (see conversion_run.h), with a progress window of its own.
#include "conversion_run.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "conversion_worker.h"
#include "vcl/forms.h"

namespace {

constexpr UINT kWorkDone = WM_APP + 1;
constexpr const wchar_t* kProgressClass = L"VelvaneProgress";

// A byte count as people read it: "512 bytes", "1.50 KiB", "3.20 MiB".
std::wstring DataSize(std::uint64_t bytes)
{
    wchar_t text[64];
    if (bytes < 1024) {
        std::swprintf(text, 64, L"%llu bytes", static_cast<unsigned long long>(bytes));
        return text;
    }
    const wchar_t* units[] = {L"KiB", L"MiB", L"GiB", L"TiB"};
    double value = static_cast<double>(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    std::swprintf(text, 64, L"%.2f %ls", value, units[unit]);
    return text;
}

// The modal window of a long conversion: how much of the input has been
// read, a bar, and Cancel (Escape and the close box too). It stays until the
// conversion has stopped.
class ProgressWindow {
public:
    ProgressWindow(TForm& owner, std::atomic<bool>& cancel) : cancel_(cancel)
    {
        static const bool registered = [] {
            INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
            InitCommonControlsEx(&controls);
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &ProgressWindow::WindowProc;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            windowClass.lpszClassName = kProgressClass;
            return RegisterClassExW(&windowClass) != 0;
        }();
        (void)registered;
        const UINT dpi = owner.Dpi();
        const auto scale = [dpi](int pixels) { return MulDiv(pixels, static_cast<int>(dpi), 96); };
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        RECT outer{0, 0, scale(360), scale(100)};
        AdjustWindowRectExForDpi(&outer, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
        const int width = outer.right - outer.left;
        const int height = outer.bottom - outer.top;
        RECT place;
        GetWindowRect(owner.Handle(), &place);
        const String title = Application != nullptr ? Application->Title() : String();
        window_ = CreateWindowExW(WS_EX_DLGMODALFRAME, kProgressClass, title.c_str(), style,
                                  place.left + (place.right - place.left - width) / 2,
                                  place.top + (place.bottom - place.top - height) / 2, width, height, owner.Handle(),
                                  nullptr, GetModuleHandleW(nullptr), this);
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
        const auto control = [&](const wchar_t* kind, DWORD controlStyle, int x, int y, int w, int h, int id) {
            HWND child = CreateWindowExW(0, kind, L"", WS_CHILD | WS_VISIBLE | controlStyle, scale(x), scale(y),
                                         scale(w), scale(h), window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         GetModuleHandleW(nullptr), nullptr);
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
            return child;
        };
        text_ = control(L"STATIC", SS_LEFT | SS_NOPREFIX, 12, 10, 336, 20, 0);
        bar_ = control(PROGRESS_CLASSW, 0, 12, 36, 336, 18, 0);
        cancelButton_ = control(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 273, 64, 75, 25, IDCANCEL);
        SetWindowTextW(cancelButton_, L"Cancel");
        ShowRead(0, std::nullopt);
        ShowWindow(window_, SW_SHOW);
        SetFocus(cancelButton_);
    }
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;
    ~ProgressWindow()
    {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
        DeleteObject(font_);
    }

    HWND Handle() const { return window_; }

    void ShowRead(std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes)
    {
        if (cancelled_) return;
        std::wstring text;
        if (totalBytes && *totalBytes > 0) {
            SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) & ~PBS_MARQUEE);
            SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
            SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(std::min(bytesRead, *totalBytes) * 100 / *totalBytes), 0);
            text = L"Converting: " + DataSize(bytesRead) + L" of " + DataSize(*totalBytes) + L" read";
        } else {
            // Moving, without a share to show.
            SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) | PBS_MARQUEE);
            SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 0);
            text = L"Converting: " + DataSize(bytesRead) + L" read";
        }
        SetWindowTextW(text_, text.c_str());
    }

    void Cancel()
    {
        if (cancelled_) return;
        cancelled_ = true;
        EnableWindow(cancelButton_, FALSE);
        SetWindowTextW(text_, L"Cancelling");
        cancel_ = true;
    }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<ProgressWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            // Cancel, Escape (the dialog manager's IDCANCEL) and the close box.
            if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
                self->Cancel();
                return 0;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    std::atomic<bool>& cancel_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND cancelButton_ = nullptr;
    HFONT font_ = nullptr;
    bool cancelled_ = false;
};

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
