/*
 * Routes button presses into OnClick through CallHandler, and refits a label whenever its caption
 * or path is set.
 */
#include "vcl/stdctrls.h"

#include <QKeyEvent>

#include "vcl/forms.h"

TButton::TButton(QWidget* Owner) : QPushButton(Owner)
{
    connect(this, &QPushButton::clicked, this, [this] { if (OnClick) CallHandler([this] { OnClick(this); }); });
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Keypad Enter carries KeypadModifier, so that one is masked out; with Shift or Ctrl held, Qt
    // decides.
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        QPushButton::keyPressEvent(event);
        return;
    }
    // Held down, the key presses the button once.
    if (!event->isAutoRepeat()) click();
    event->accept();
}

TLabel::TLabel(QWidget* Owner) : QLabel(Owner)
{
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& caption)
{
    // A null path_ makes Caption() return the text again.
    path_ = QString();
    setText(caption);
    AdjustBounds();
}

void TLabel::ShowPath(const QString& path)
{
    constexpr QChar kIsolate(0x2068); // FIRST STRONG ISOLATE
    constexpr QChar kPopIsolate(0x2069);
    QString shown;
    shown.reserve(path.size() + 8);
    qsizetype start = 0;
    // Runs one step past the end so that the last name is added too: "/a/b" gives "/", isolated a,
    // "/", isolated b, and an empty name gets no isolates.
    for (qsizetype at = 0; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != QLatin1Char('/')) continue;
        if (at > start) shown += kIsolate + path.mid(start, at - start) + kPopIsolate;
        if (at < path.size()) shown += path[at];
        start = at + 1;
    }
    path_ = path;
    setText(shown);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    resize(sizeHint());
}
