#include "conversion_run.h"

#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "conversion_worker.h"
#include "progress_window.h"
#include "vcl/forms.h"

namespace {

// Eats the window's input while the work runs, and cancels the work when the
// window closes.
class WindowGuard : public QObject {
public:
    WindowGuard(QWidget& window, ConversionWorker& worker) : window_(window), worker_(worker)
    {
        QCoreApplication::instance()->installEventFilter(this);
        window_.setCursor(Qt::BusyCursor);
    }
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    ~WindowGuard() override { window_.unsetCursor(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && watched == &window_) worker_.Cancel();
        return IsInput(event->type()) && IsWindow(watched);
    }

private:
    static bool IsInput(QEvent::Type type)
    {
        switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }

    bool IsWindow(QObject* watched) const
    {
        if (watched == window_.windowHandle()) return true;
        auto* widget = qobject_cast<QWidget*>(watched);
        return widget != nullptr && (widget == &window_ || window_.isAncestorOf(widget));
    }

    QWidget& window_;
    ConversionWorker& worker_;
};

} // namespace

ConvertResult RunConversion(TForm& window, const ConversionWork& work)
{
    QEventLoop loop;
    ConversionWorker worker(work, [&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    const WindowGuard guard(window, worker);

    // Shown once the work has taken a while, then kept up to date.
    std::unique_ptr<ProgressWindow> progressWindow;
    QTimer ticker;
    ticker.setInterval(100);
    const auto showProgress = [&] { progressWindow->ShowRead(worker.BytesRead(), worker.TotalBytes()); };
    QObject::connect(&ticker, &QTimer::timeout, showProgress);
    QTimer delay;
    delay.setSingleShot(true);
    delay.setInterval(kProgressDelayMs);
    QObject::connect(&delay, &QTimer::timeout, [&] {
        progressWindow = std::make_unique<ProgressWindow>(&window);
        QObject::connect(progressWindow.get(), &ProgressWindow::CancelRequested, [&worker] { worker.Cancel(); });
        progressWindow->show();
        showProgress();
        ticker.start();
    });
    delay.start();

    loop.exec();
    // The loop also ends when the application quits: the work stops then.
    worker.Wait();
    delay.stop();
    ticker.stop();
    if (progressWindow != nullptr) progressWindow->Finish();
    return worker.Result();
}
