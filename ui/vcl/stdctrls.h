#pragma once

// The toolkit layer has two back ends, chosen at build time: Qt 6 Widgets
// (below) and Win32 (win32/), behind the same names.
#ifdef VELVANE_VCL_WIN32
#include "win32/stdctrls.h"
#else

#include <QLabel>
#include <QPushButton>
#include <QString>

#include "forms.h"

// A push button whose click runs the handler connected to OnClick. An
// exception from the handler goes to the application object, which shows it.
// With the focus, Return and keypad Enter press it, as Space does.
class TButton : public QPushButton {
    Q_OBJECT

public:
    explicit TButton(QWidget* Owner = nullptr);

signals:
    void OnClick(TObject* Sender);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A line of plain text that sizes itself to its caption. Every character
// shows as it is: no markup, and "&" marks no shortcut.
class TLabel : public QLabel {
    Q_OBJECT

public:
    explicit TLabel(QWidget* Owner = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    // Fits the label to its caption, growing to the right from its place.
    void AdjustBounds();
};

#endif
