#pragma once

// The toolkit layer has two back ends, chosen at build time: Qt 6 Widgets
// (below) and Win32 (win32/), behind the same names.
#ifdef VELVANE_VCL_WIN32
#include "win32/forms.h"
#else

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QApplication>
#include <QString>
#include <QWidget>

#include "system.h"

class QScrollArea;

// The base of every component, and of the windows that hold controls.
using TObject = QObject;
using TWinControl = QWidget;

// A top-level window whose controls sit at fixed places in its client area.
// Controls reaching past the client area bring up scroll bars; resizing the
// window never moves them.
class TForm : public QWidget {
    Q_OBJECT
    // The stored font: a face name and a height in pixels, negative for the
    // height of the characters themselves.
    Q_PROPERTY(QString FontName READ FontName WRITE SetFontName)
    Q_PROPERTY(int FontHeight READ FontHeight WRITE SetFontHeight)

public:
    explicit TForm(QWidget* Owner = nullptr);

    QString FontName() const { return fontName_; }
    void SetFontName(const QString& name);
    int FontHeight() const { return fontHeight_; }
    void SetFontHeight(int height);

    // The area the controls live in; its scroll bars appear when needed.
    QScrollArea* ScrollBox() const { return scroller_; }

signals:
    // Files dragged from elsewhere and dropped on the form (acceptDrops on),
    // as the file system names them.
    void OnDropFiles(TObject* Sender, const TStrings& Files);

protected:
    // Ends reading the stored description: the controls created on the form
    // move into its scrolled client area, keeping their places.
    void Loaded();

    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void UpdateScrollRange();

    QScrollArea* scroller_;
    QWidget* client_;
    QString fontName_;
    int fontHeight_ = 0;
};

// The application object: owns the forms, runs the message loop and shows
// exceptions that escape event handlers (see CallHandler).
class TApplication : public QApplication {
    Q_OBJECT

public:
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();
    // Builds a form, stores it in reference and keeps it for the life of the
    // application. The first form created is the main form.
    template <class Form>
    void CreateForm(Form*& reference)
    {
        auto form = std::make_unique<Form>();
        reference = form.get();
        AddForm(std::move(form));
    }
    // Shows the main form and runs the message loop until it closes.
    int Run();
    void ShowException(const std::exception& exception);
    // Shows the exception being handled; call it from a catch block.
    void HandleException();

    // Captions message boxes. Unless set, the executable's file name without
    // its extension.
    QString Title() const;
    void SetTitle(const QString& title) { title_ = title; }
    TForm* MainForm() const { return mainForm_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AddForm(std::unique_ptr<TForm> form);
    void LoadIcon();

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    QString title_;
};

extern TApplication* Application;

// Tells assistive technology text about control without showing anything:
// the control's description becomes text, which a screen reader reads out
// for the control with the focus and again when asked where it is, and
// where Qt has announcements (6.8 on), text is also announced.
void Announce(QWidget* control, const QString& text);

// Runs an event handler of the program's own: the one place that catches
// what it throws. The exception is shown and the window goes on, and nothing
// unwinds through Qt, which does not allow it.
void CallHandler(const std::function<void()>& handler);

#endif
