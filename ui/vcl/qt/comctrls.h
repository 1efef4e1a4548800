#pragma once

// The Qt port of vcl/comctrls.h; include that header, not this one.
#include <QProgressBar>
#include <QWidget>

// A bar that fills from Min (0) to Max as Position goes up, or that moves
// on its own while marquee, with no share to show.
class TProgressBar : public QProgressBar {
public:
    explicit TProgressBar(QWidget* Owner);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    void SetMax(int max);
    void SetPosition(int position) { setValue(position); }
    void SetMarquee(bool marquee);

private:
    int max_ = 100;
};
