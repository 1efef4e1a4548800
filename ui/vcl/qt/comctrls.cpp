#include "vcl/comctrls.h"

TProgressBar::TProgressBar(QWidget* Owner) : QProgressBar(Owner)
{
    setRange(0, max_);
}

void TProgressBar::SetMax(int max)
{
    max_ = max;
    if (maximum() != 0) setMaximum(max_);
}

void TProgressBar::SetMarquee(bool marquee)
{
    // Qt moves a bar whose range is empty.
    setRange(0, marquee ? 0 : max_);
}
