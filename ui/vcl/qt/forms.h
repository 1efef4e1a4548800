#pragma once

// The Qt port of vcl/forms.h; include that header, not this one.
#include <exception>

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QString>
#include <QWidget>

#include "vcl/custom_forms.h"

class QScrollArea;

// A component belongs to its owner, which deletes it with itself.
using TComponent = QObject;
// The windows that hold controls.
using TWinControl = QWidget;

// A top-level window whose controls sit at fixed places in its client area.
// Controls reaching past the client area bring up scroll bars; resizing the
// window never moves them.
class TForm : public QWidget, public TCustomForm {
    Q_OBJECT
    // The stored font: a face name and a height in pixels, negative for the
    // height of the characters themselves.
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)

public:
    explicit TForm(QWidget* Owner = nullptr);
    ~TForm() override;

    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    // The size of the client area.
    void SetClientSize(int width, int height) { resize(width, height); }
    void Show() { show(); }

    QString FontName() const { return fontName_; }
    void SetFontName(const QString& name);
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);

    // The area the controls live in; its scroll bars appear when needed.
    QScrollArea* ScrollBox() const { return scroller_; }

protected:
    // The controls created on the form move into its scrolled client area,
    // keeping their places.
    void Loaded() override;
    // While the form waits, an event filter on the application eats its
    // input.
    void WaitChanged() override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class WaitFilter;

    void UpdateScrollRange();

    QScrollArea* scroller_;
    QWidget* client_;
    QString fontName_;
    int fontHeight_ = 0;
    WaitFilter* waitFilter_ = nullptr;
};

// The application object.
class TApplication : public QApplication, public TCustomApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    int Run() override;
    void ShowException(const std::exception& exception) override;

protected:
    QString ProgramName() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void LoadIcon();
};

// A message loop of the program's own: Qt's nested event loop.
class TMessageLoop {
public:
    void Run() { loop_.exec(); }
    void Finish() { QMetaObject::invokeMethod(&loop_, &QEventLoop::quit, Qt::QueuedConnection); }

private:
    QEventLoop loop_;
};
