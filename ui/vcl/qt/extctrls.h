#pragma once

// The Qt port of vcl/extctrls.h; include that header, not this one.
#include <QTimer>

#include "vcl/system.h"

// A timer: a QTimer whose timeout runs OnTimer.
class TTimer : public QTimer {
public:
    explicit TTimer(TObject* Owner = nullptr);

    void SetInterval(int milliseconds) { setInterval(milliseconds); }
    void SetEnabled(bool enabled);

    TNotifyEvent OnTimer;
};
