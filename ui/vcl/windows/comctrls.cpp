/*
 * Drives the common controls' progress bar through window messages, with its class registered
 * before the first bar's window is made.
 */
#include "vcl/comctrls.h"

#include <commctrl.h>

namespace {

const wchar_t* ProgressClass()
{
    // Runs once, on the first bar: the constructor calls this for the base's argument, hence
    // before the window exists.
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)registered;
    return PROGRESS_CLASSW;
}

} // namespace

TProgressBar::TProgressBar(TWinControl* Owner) : TWinControl(Owner, ProgressClass(), 0)
{
    SendMessageW(Handle(), PBM_SETRANGE32, 0, 100);
}

void TProgressBar::SetMax(int max)
{
    // The 32-bit message is used because PBM_SETRANGE cuts limits to 16 bits.
    SendMessageW(Handle(), PBM_SETRANGE32, 0, max);
}

void TProgressBar::SetPosition(int position)
{
    SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void TProgressBar::SetMarquee(bool marquee)
{
    const LONG_PTR style = GetWindowLongPtrW(Handle(), GWL_STYLE);
    // PBM_SETMARQUEE works only on a bar with the PBS_MARQUEE style, so the style changes first,
    // leaving its other bits alone.
    SetWindowLongPtrW(Handle(), GWL_STYLE, marquee ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    SendMessageW(Handle(), PBM_SETMARQUEE, marquee ? TRUE : FALSE, 0);
}
