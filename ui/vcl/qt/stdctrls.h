#pragma once

// The Qt port of vcl/stdctrls.h; include that header, not this one.
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "vcl/system.h"

// A push button whose click runs OnClick. An exception from the handler
// goes to the application object, which shows it. With the focus, Return
// and keypad Enter press it, as Space does.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* Owner = nullptr);

    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    void SetCaption(const QString& caption) { setText(caption); }

    // What assistive technology reads for the button: its name (the caption
    // unless set) and its description, read after the name.
    void SetAccessibleName(const QString& name) { setAccessibleName(name); }
    void SetAccessibleDescription(const QString& description) { setAccessibleDescription(description); }

    TNotifyEvent OnClick;
    void Click() { click(); }
    void SetEnabled(bool enabled) { setEnabled(enabled); }
    // The form's cancel button, which Escape presses.
    void SetCancel(bool cancel) { cancel_ = cancel; }
    bool IsCancel() const { return cancel_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool cancel_ = false;
};

// A line of plain text that sizes itself to its caption. Every character
// shows as it is: no markup, and "&" marks no shortcut.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* Owner = nullptr);

    // The label's place; its size follows its caption.
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }

    QString Caption() const { return path_.isNull() ? text() : path_; }
    void SetCaption(const QString& caption);
    // Shows a path with each of its names isolated for direction (first-
    // strong isolates), so that a right-to-left name does not move the
    // separators and names around it. Caption() stays the path as given.
    void ShowPath(const QString& path);
    void SetAccessibleName(const QString& name) { setAccessibleName(name); }
    // Fits the label to its caption, growing to the right from its place.
    void AdjustBounds();

private:
    QString path_; // null unless a path shows
};
