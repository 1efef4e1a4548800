// A long conversion through the window, its input fed slowly through a pipe:
// a progress window after a moment, the main window drawn but deaf to clicks
// meanwhile, and Cancel, Escape or closing the window stop it, leaving the
// output as it was.
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "conversion_run.h"
#include "main.h"
#include "page_text.h"
#include "progress_window.h"
#include "temp_dir.h"
#include "window_driver.h"

namespace {

const std::string kOldPage = "the page of an earlier conversion\n";
const std::string kRecord = "#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n";
constexpr auto kPause = std::chrono::milliseconds(50);

// Writes a record into a FIFO every kPause, pieces times, then closes it.
// Stops early once the reader has closed its end.
class SlowWriter {
public:
    SlowWriter(const std::string& path, int pieces) : thread_([this, path, pieces] { Run(path, pieces); }) {}
    SlowWriter(const SlowWriter&) = delete;
    SlowWriter& operator=(const SlowWriter&) = delete;
    ~SlowWriter()
    {
        stop_ = true;
        thread_.join();
    }

    int Written() const { return written_; }

private:
    void Run(const std::string& path, int pieces)
    {
        // Without blocking, so that a reader that never comes cannot hold
        // the test up: no reader yet is ENXIO.
        int fd = -1;
        while (!stop_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (int i = 0; i < pieces && !stop_; ++i) {
            if (::write(fd, kRecord.data(), kRecord.size()) != static_cast<ssize_t>(kRecord.size())) break;
            ++written_;
            std::this_thread::sleep_for(kPause);
        }
        ::close(fd);
    }

    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::thread thread_;
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// What the progress window showed, each time the driver looked.
struct ProgressSeen {
    qint64 shownAfterMs = -1;
    QStringList texts;
    int barMaximum = -1;
    int barValue = -1;
};

void Look(QWidget* window, ProgressSeen& seen, qint64 elapsedMs)
{
    if (seen.shownAfterMs < 0) seen.shownAfterMs = elapsedMs;
    const auto* text = window->findChild<QLabel*>();
    const auto* bar = window->findChild<QProgressBar*>();
    if (text != nullptr && (seen.texts.isEmpty() || seen.texts.back() != text->text())) seen.texts << text->text();
    if (bar != nullptr) {
        seen.barMaximum = bar->maximum();
        seen.barValue = bar->value();
    }
}

} // namespace

enum class Ending { Finished, CancelButton, Escape, WindowClosed };
Q_DECLARE_METATYPE(Ending)

class WindowProgressTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A write to the pipe after the conversion stopped reading fails
        // with EPIPE instead of ending the test.
        std::signal(SIGPIPE, SIG_IGN);
    }

    void longConversionShowsProgressAndStops_data()
    {
        QTest::addColumn<Ending>("ending");
        QTest::newRow("runs to its end") << Ending::Finished;
        QTest::newRow("Cancel button") << Ending::CancelButton;
        QTest::newRow("Escape") << Ending::Escape;
        QTest::newRow("main window closed") << Ending::WindowClosed;
    }

    void longConversionShowsProgressAndStops()
    {
        QFETCH(Ending, ending);
        TempDir dir;
        const std::string input = dir.File("slow.hotlist");
        const std::string output = dir.File("out.html");
        QCOMPARE(::mkfifo(input.c_str(), 0600), 0);
        WriteFile(output, kOldPage);

        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QVERIFY(Choose(form.SetInputFileButton, input));
        QVERIFY(Choose(form.SetOutFileButton, output));
        PaintCounter counter;
        form.ConvertBUtton->installEventFilter(&counter);

        // About 2 seconds of input when left to run; 10 seconds at most.
        const int pieces = ending == Ending::Finished ? 40 : 200;
        SlowWriter writer(input, pieces);
        QElapsedTimer sinceClick;
        ProgressSeen seen;
        int paintsWhenShown = -1;
        // Before the progress window: a click that the window must not take.
        QTimer::singleShot(kProgressDelayMs / 3, &form, [&] { ClickAt(form.Help); });
        const ClickOutcome outcome = Drive(
            [&] {
                sinceClick.start();
                ClickAt(form.ConvertBUtton);
            },
            {}, Qt::Key_unknown,
            [&](QWidget* window) {
                if (qobject_cast<ProgressWindow*>(window) == nullptr) return false;
                Look(window, seen, sinceClick.elapsed());
                if (paintsWhenShown < 0) {
                    paintsWhenShown = counter.paints;
                    form.ConvertBUtton->update();
                }
                // Let it read for a while, the window showing it, then end it.
                if (ending == Ending::Finished || sinceClick.elapsed() < 1000 || seen.texts.size() < 2) return false;
                switch (ending) {
                case Ending::Finished:
                    break;
                case Ending::CancelButton:
                    ClickAt(window->findChild<QPushButton*>());
                    break;
                case Ending::Escape:
                    PressKey(Qt::Key_Escape);
                    break;
                case Ending::WindowClosed:
                    form.close();
                    break;
                }
                return true;
            });

        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
        QVERIFY(outcome.messages.empty()); // no credit line: the click went nowhere
        QVERIFY(seen.shownAfterMs >= kProgressDelayMs * 9 / 10);
        // Bytes read, as a pipe has no size, going up while the window repaints.
        QVERIFY2(seen.texts.size() >= 2, qPrintable(seen.texts.join(" | ")));
        QVERIFY(seen.texts.front().endsWith(QStringLiteral(" read")));
        QCOMPARE(seen.barMaximum, 0);
        QVERIFY(counter.paints > paintsWhenShown);

        if (ending == Ending::Finished) {
            std::string links;
            for (int i = 0; i < pieces; ++i) links += page::Link("http://paper.example/", "Paper");
            QCOMPARE(ReadFile(output), page::Page(links));
        } else {
            QCOMPARE(ReadFile(output), kOldPage);
            QVERIFY(writer.Written() < pieces); // stopped reading long before the end
        }
        QCOMPARE(form.isVisible(), ending != Ending::WindowClosed);
        // Nothing beside the two files: no temporary page left behind.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
                 2);
    }

    // A file's size is known: the window shows the share read.
    void progressShowsTheShareOfAKnownSize()
    {
        TMainForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        ProgressSeen seen;
        ConvertResult result = ConvertResult::Cancelled;
        const ClickOutcome outcome = Drive(
            [&] {
                result = RunConversion(form, [](const ConvertProgress& progress) {
                    for (std::uint64_t read = 0; read <= 1000; read += 100) {
                        if (!progress(read, 1000)) return ConvertResult::Cancelled;
                        std::this_thread::sleep_for(kPause * 2);
                    }
                    return ConvertResult::Ok;
                });
            },
            {}, Qt::Key_unknown,
            [&](QWidget* window) {
                Look(window, seen, 0);
                return false;
            });
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
        QCOMPARE(result, ConvertResult::Ok);
        QCOMPARE(seen.barMaximum, 100);
        QVERIFY(seen.barValue >= 50);
        QVERIFY(seen.texts.back().contains(QStringLiteral(" of ")));
    }

    // Last, as the run ends: the application's own window, closed while a
    // conversion runs, stops the conversion and ends the run.
    void closingTheApplicationsWindowCancelsAndEndsTheRun()
    {
        TempDir dir;
        const std::string input = dir.File("slow.hotlist");
        const std::string output = dir.File("out.html");
        QCOMPARE(::mkfifo(input.c_str(), 0600), 0);
        WriteFile(output, kOldPage);
        Application->CreateForm(MainForm);
        MainForm->show();
        QVERIFY(QTest::qWaitForWindowActive(MainForm));
        QVERIFY(Choose(MainForm->SetInputFileButton, input));
        QVERIFY(Choose(MainForm->SetOutFileButton, output));

        const int pieces = 200;
        SlowWriter writer(input, pieces);
        QStringList problems;
        QTimer::singleShot(0, MainForm, [&] {
            problems = Drive([] { ClickAt(MainForm->ConvertBUtton); }, {}, Qt::Key_unknown, [](QWidget* window) {
                           if (qobject_cast<ProgressWindow*>(window) == nullptr) return false;
                           MainForm->close();
                           return true;
                       }).problems;
        });
        // Should the run not end, this ends it, with a failure.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        QCOMPARE(Application->Run(), 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
        QCOMPARE(ReadFile(output), kOldPage);
        QVERIFY(writer.Written() < pieces);
    }
};

int main(int argc, char** argv)
{
    WindowProgressTest suite;
    return RunWindowTests(suite, argc, argv);
}

#include "window_progress_test.moc"
