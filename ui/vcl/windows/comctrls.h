#pragma once

// The Windows port of vcl/comctrls.h; include that header, not this one.
#include "vcl/forms.h"

// A bar that fills from Min (0) to Max as Position goes up, or that moves
// on its own while marquee, with no share to show: the common controls'
// progress bar.
class TProgressBar : public TWinControl {
public:
    explicit TProgressBar(TWinControl* Owner);

    void SetMax(int max);
    void SetPosition(int position);
    void SetMarquee(bool marquee);
};
