/*
 * Runs OnTimer through CallHandler at each timeout; enabling a timer already running restarts its
 * interval.
 */
#include "vcl/extctrls.h"

#include "vcl/forms.h"

TTimer::TTimer(TObject* Owner) : QTimer(Owner)
{
    connect(this, &QTimer::timeout, [this] {
        if (OnTimer) CallHandler([this] { OnTimer(this); });
    });
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled) {
        start();
    } else {
        stop();
    }
}
