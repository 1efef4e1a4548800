#pragma once

// The Windows port of vcl/extctrls.h; include that header, not this one.
#include <windows.h>

#include "vcl/system.h"

// A timer: a thread timer of the window's thread, whose WM_TIMER the
// message loop dispatches to a callback that runs OnTimer.
class TTimer : public TObject {
public:
    explicit TTimer(TObject* Owner = nullptr);
    ~TTimer() override;

    void SetInterval(int milliseconds);
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;

private:
    static void CALLBACK Elapsed(HWND, UINT, UINT_PTR id, DWORD);

    UINT interval_ = 1000;
    UINT_PTR id_ = 0; // while enabled
};
