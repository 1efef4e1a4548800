// The progress window on Windows: a window of its own class drawn with the
// system's controls.
#include <windows.h>
#include <commctrl.h>

#include "progress_window_port.h"
#include "vcl/forms.h"

namespace {

constexpr const wchar_t* kProgressClass = L"VelvaneProgress";

class ProgressPopup : public ProgressWindow::Window {
public:
    ProgressPopup(TForm& owner, std::function<void()> cancel);
    ~ProgressPopup() override;

    void SetText(const std::string& text) override;
    void SetShare(std::optional<int> percent) override;
    void DisableCancel() override { EnableWindow(cancelButton_, FALSE); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::function<void()> cancel_;
    HWND owner_;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
    HWND bar_ = nullptr;
    HWND cancelButton_ = nullptr;
    HFONT font_ = nullptr;
};

ProgressPopup::ProgressPopup(TForm& owner, std::function<void()> cancel)
    : cancel_(std::move(cancel)), owner_(owner.Handle())
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = &ProgressPopup::WindowProc;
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
    ShowWindow(window_, SW_SHOW);
    SetFocus(cancelButton_);
}

ProgressPopup::~ProgressPopup()
{
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    DeleteObject(font_);
    SetActiveWindow(owner_);
}

void ProgressPopup::SetText(const std::string& text)
{
    SetWindowTextW(text_, String(text).c_str());
}

void ProgressPopup::SetShare(std::optional<int> percent)
{
    if (percent) {
        SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) & ~PBS_MARQUEE);
        SendMessageW(bar_, PBM_SETRANGE32, 0, 100);
        SendMessageW(bar_, PBM_SETPOS, static_cast<WPARAM>(*percent), 0);
    } else {
        // Moving, without a share to show.
        SetWindowLongPtrW(bar_, GWL_STYLE, GetWindowLongPtrW(bar_, GWL_STYLE) | PBS_MARQUEE);
        SendMessageW(bar_, PBM_SETMARQUEE, TRUE, 0);
    }
}

LRESULT CALLBACK ProgressPopup::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<ProgressPopup*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        // Cancel, Escape (the dialog manager's IDCANCEL) and the close box.
        if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
            self->cancel_();
            return 0;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

std::unique_ptr<ProgressWindow::Window> ProgressWindow::Window::Make(TForm& owner, std::function<void()> cancel)
{
    return std::make_unique<ProgressPopup>(owner, std::move(cancel));
}
