/*
 * Ties Qt's push button and label to the toolkit: a click, by mouse or key, ends in OnClick, run
 * through CallHandler, and a label is resized to fit its text.
 */
#include "stdctrls.h"

#include <QKeyEvent>

#include "forms.h"

TButton::TButton(QWidget* Owner) : QPushButton(Owner)
{
    connect(this, &QPushButton::clicked, this, [this] { CallHandler([this] { emit OnClick(this); }); });
}

void TButton::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, so that one is masked out below; Ctrl+Return
    // still goes to QPushButton.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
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
    // Left to guess, Qt could render a caption holding tags as rich text.
    setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& caption)
{
    setText(caption);
    AdjustBounds();
}

void TLabel::AdjustBounds()
{
    resize(sizeHint());
}
