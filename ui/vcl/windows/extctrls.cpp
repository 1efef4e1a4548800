/*
 * Runs OnTimer handlers from Windows thread timers: enabling a timer files its id in a map, and
 * the shared callback uses that id to find the object, since a thread timer carries no pointer.
 */
#include "vcl/extctrls.h"

#include <map>

#include "vcl/forms.h"

namespace {

// The enabled timers of the window's thread, by their ids.
std::map<UINT_PTR, TTimer*>& Timers()
{
    static std::map<UINT_PTR, TTimer*> timers;
    return timers;
}

} // namespace

TTimer::TTimer(TObject*)
{
}

TTimer::~TTimer()
{
    SetEnabled(false);
}

void TTimer::SetInterval(int milliseconds)
{
    interval_ = static_cast<UINT>(milliseconds);
    if (id_ != 0) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == (id_ != 0)) return;
    if (enabled) {
        id_ = SetTimer(nullptr, 0, interval_, &TTimer::Elapsed);
        if (id_ != 0) Timers()[id_] = this;
    } else {
        KillTimer(nullptr, id_);
        Timers().erase(id_);
        id_ = 0;
    }
}

void CALLBACK TTimer::Elapsed(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = Timers().find(id);
    // A WM_TIMER already queued when its timer was stopped finds no entry and is dropped.
    if (found == Timers().end()) return;
    TTimer* timer = found->second;
    if (timer->OnTimer) CallHandler([timer] { timer->OnTimer(timer); });
}
