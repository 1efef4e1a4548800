#include "conversion_run.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "progress_window.h"
#include "vcl/forms.h"

namespace {

// What the worker reports and the window's thread reads.
struct SharedProgress {
    static constexpr std::uint64_t kUnknown = UINT64_MAX;
    std::atomic<std::uint64_t> read{0};
    std::atomic<std::uint64_t> total{kUnknown};
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
};

// Eats the window's input while the work runs, and cancels the work when the
// window closes.
class WindowGuard : public QObject {
public:
    WindowGuard(QWidget& window, SharedProgress& shared) : window_(window), shared_(shared)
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
        if (event->type() == QEvent::Close && watched == &window_) shared_.cancel = true;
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
    SharedProgress& shared_;
};

} // namespace

ConvertResult RunConversion(TForm& window, const ConversionWork& work)
{
    SharedProgress shared;
    ConvertResult result = ConvertResult::Cancelled;
    std::exception_ptr failure;
    QEventLoop loop;
    const WindowGuard guard(window, shared);

    std::thread worker([&] {
        const ConvertProgress progress = [&shared](std::uint64_t bytesRead, std::optional<std::uint64_t> totalBytes) {
            shared.read = bytesRead;
            shared.total = totalBytes.value_or(SharedProgress::kUnknown);
            return !shared.cancel;
        };
        try {
            result = work(progress);
        } catch (const std::bad_alloc&) {
            result = ConvertResult::NotEnoughMemory;
        } catch (...) {
            failure = std::current_exception();
        }
        shared.done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    // Shown once the work has taken a while, then kept up to date.
    std::unique_ptr<ProgressWindow> progressWindow;
    QTimer ticker;
    ticker.setInterval(100);
    const auto showProgress = [&] {
        const std::uint64_t total = shared.total;
        progressWindow->ShowRead(shared.read, total == SharedProgress::kUnknown ? std::nullopt
                                                                                : std::optional<std::uint64_t>(total));
    };
    QObject::connect(&ticker, &QTimer::timeout, showProgress);
    QTimer delay;
    delay.setSingleShot(true);
    delay.setInterval(kProgressDelayMs);
    QObject::connect(&delay, &QTimer::timeout, [&] {
        progressWindow = std::make_unique<ProgressWindow>(&window);
        QObject::connect(progressWindow.get(), &ProgressWindow::CancelRequested, [&shared] { shared.cancel = true; });
        progressWindow->show();
        showProgress();
        ticker.start();
    });
    delay.start();

    loop.exec();
    // The loop also ends when the application quits: the work stops then.
    if (!shared.done) shared.cancel = true;
    worker.join();
    delay.stop();
    ticker.stop();
    if (progressWindow != nullptr) progressWindow->Finish();
    if (failure) std::rethrow_exception(failure);
    return result;
}
