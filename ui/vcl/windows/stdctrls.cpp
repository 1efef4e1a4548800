#include "vcl/stdctrls.h"

#include <commctrl.h>

#include "vcl/forms.h"

namespace {

// A button that takes the focus, by the mouse, Tab or the window's
// activation, becomes the one drawn as the default: Return presses it.
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR form)
{
    if (message == WM_SETFOCUS) reinterpret_cast<TForm*>(form)->FocusMovedTo(window);
    return DefSubclassProc(window, message, wParam, lParam);
}

} // namespace

TButton::TButton(TWinControl* Owner) : TWinControl(Owner, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP)
{
    SetWindowSubclass(Handle(), ButtonProc, 0, reinterpret_cast<DWORD_PTR>(Form()));
}

TButton::~TButton()
{
    RemoveWindowSubclass(Handle(), ButtonProc, 0);
}

void TButton::Click()
{
    if (OnClick) CallHandler([this] { OnClick(this); });
}

// One line that never wraps: a static that wraps paints its new text at
// once at its old width, and growing it then repaints only the new strip.
TLabel::TLabel(TWinControl* Owner) : TWinControl(Owner, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX)
{
}

void TLabel::SetCaption(const String& caption)
{
    caption_ = caption;
    Show(caption.Wide());
}

void TLabel::ShowPath(const String& path)
{
    // Shown as it is. Marks that keep a right-to-left name in its place, as
    // the Qt port's isolates do, take room and draw as boxes in GDI under
    // Wine 10 (isolates did under Wine 8 already), so the path goes plain.
    caption_ = path;
    Show(path.Wide());
}

void TLabel::Show(std::wstring shown)
{
    // Sized before the text changes, so that the static paints the new
    // text whole at its new size.
    shown_ = std::move(shown);
    AdjustBounds();
    SetWindowTextW(Handle(), shown_.c_str());
}

void TLabel::AdjustBounds()
{
    // Measured in the form's font at its density, stored back at 96 DPI.
    HDC context = GetDC(Handle());
    const HGDIOBJ previous = SelectObject(context, Form()->Font());
    SIZE size{0, 0};
    GetTextExtentPoint32W(context, shown_.c_str(), static_cast<int>(shown_.size()), &size);
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    ReleaseDC(Handle(), context);
    const UINT dpi = Form()->Dpi();
    bounds_.right = bounds_.left + MulDiv(size.cx, 96, static_cast<int>(dpi));
    bounds_.bottom = bounds_.top + MulDiv(metrics.tmHeight, 96, static_cast<int>(dpi));
    sizePixels_ = {size.cx, metrics.tmHeight};
    Place();
    Form()->UpdateScrollRange();
}

void TLabel::Place()
{
    // Its size is its text's at this density, not a scaled 96-DPI size, so
    // that no pixel of the text is cut.
    if (sizePixels_.cx == 0 && sizePixels_.cy == 0) {
        TWinControl::Place();
        return;
    }
    const POINT scroll = Form()->ScrollPos();
    SetWindowPos(Handle(), nullptr, Form()->Scale(bounds_.left) - scroll.x, Form()->Scale(bounds_.top) - scroll.y,
                 sizePixels_.cx, sizePixels_.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}
