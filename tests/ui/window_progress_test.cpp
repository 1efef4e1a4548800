// A long conversion through the window, its input fed slowly through a pipe:
// a progress window after a moment, the main window drawn but deaf to clicks
// meanwhile, and Cancel, Escape or closing the window stop it, leaving the
// output as it was.
#include <atomic>
#include <cerrno>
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
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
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
// The input's pace: the conversion has to outlast kProgressDelayMs.
constexpr auto kPause = std::chrono::milliseconds(50);
// Half a minute of input at most, should nothing end it sooner.
constexpr int kMostPieces = 600;

// Writes a record into a FIFO every kPause until told to finish, then closes
// it. Stops early once the reader has closed its end.
class SlowWriter {
public:
    explicit SlowWriter(const std::string& path) : thread_([this, path] { Run(path); }) {}
    SlowWriter(const SlowWriter&) = delete;
    SlowWriter& operator=(const SlowWriter&) = delete;
    ~SlowWriter()
    {
        Finish();
        thread_.join();
    }

    // Ends the input after the record in hand.
    void Finish() { finish_ = true; }
    int Written() const { return written_; }
    // A write found the reading end closed: the conversion stopped reading.
    bool ReaderGone() const { return readerGone_; }

private:
    void Run(const std::string& path)
    {
        // Without blocking, so that a reader that never comes cannot hold
        // the test up: no reader yet is ENXIO.
        int fd = -1;
        while (!finish_ && (fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        for (int i = 0; i < kMostPieces && !finish_; ++i) {
            if (::write(fd, kRecord.data(), kRecord.size()) != static_cast<ssize_t>(kRecord.size())) {
                readerGone_ = errno == EPIPE;
                break;
            }
            ++written_;
            std::this_thread::sleep_for(kPause);
        }
        ::close(fd);
    }

    std::atomic<bool> finish_{false};
    std::atomic<int> written_{0};
    std::atomic<bool> readerGone_{false};
    std::thread thread_;
};

// Waits for the conversion to have closed the pipe it read from.
QString WaitForReaderGone(const SlowWriter& writer)
{
    return WaitFor([&writer] { return writer.ReaderGone(); },
                   QStringLiteral("the pipe's reading end closed by the stopped conversion"),
                   [&writer] { return QStringLiteral("still open, %1 records written").arg(writer.Written()); });
}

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
        VERIFY_WAITED(WaitForActive(&form));
        QVERIFY(Choose(form.SetInputFileButton, input));
        QVERIFY(Choose(form.SetOutFileButton, output));
        PaintCounter counter;
        form.ConvertBUtton->installEventFilter(&counter);

        // The input goes on until the test has seen what it came for.
        SlowWriter writer(input);
        QElapsedTimer sinceClick;
        QElapsedTimer sinceShown;
        ProgressSeen seen;
        int paintsWhenShown = -1;
        QStringList waits;
        // A click that the window must not take, from within the
        // conversion's event loop, before the progress window.
        bool clickedWhileConverting = false;
        QTimer::singleShot(0, &form, [&] {
            clickedWhileConverting =
                form.cursor().shape() == Qt::BusyCursor && QApplication::activeModalWidget() == nullptr;
            ClickAt(form.Help);
        });
        const ClickOutcome outcome = Drive(
            [&] {
                sinceClick.start();
                ClickAt(form.ConvertBUtton);
            },
            {}, Qt::Key_unknown,
            [&](QWidget* window) {
                if (dynamic_cast<ProgressWindow*>(window) == nullptr) return false;
                Look(window, seen, sinceClick.elapsed());
                if (paintsWhenShown < 0) {
                    sinceShown.start();
                    paintsWhenShown = counter.paints;
                    form.ConvertBUtton->update();
                }
                // End it once the window has shown the count going up and
                // the main window has repainted behind it.
                const bool shownAll = seen.texts.size() >= 2 && counter.paints > paintsWhenShown;
                if (!shownAll && sinceShown.elapsed() < kWaitMs) return false;
                if (!shownAll) {
                    waits << QStringLiteral("the progress window showing the bytes read going up, and Convert "
                                            "repainted; texts \"%1\", %2 paints, after %3 s")
                                 .arg(seen.texts.join(QStringLiteral("\", \"")))
                                 .arg(counter.paints - paintsWhenShown)
                                 .arg(kWaitMs / 1000);
                }
                switch (ending) {
                case Ending::Finished:
                    writer.Finish();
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
        QVERIFY2(waits.isEmpty(), qPrintable(waits.join(", ")));
        QVERIFY2(clickedWhileConverting, "the click on (C) came while the conversion ran, before its progress window");
        QVERIFY(outcome.messages.empty()); // no credit line: the click went nowhere
        QVERIFY2(seen.shownAfterMs >= kProgressDelayMs * 9 / 10,
                 qPrintable(QStringLiteral("the progress window shown after %1 ms, not %2 ms")
                                .arg(seen.shownAfterMs)
                                .arg(kProgressDelayMs)));
        // Bytes read, as a pipe has no size, going up while the window repaints.
        QVERIFY(seen.texts.front().endsWith(QStringLiteral(" read")));
        QCOMPARE(seen.barMaximum, 0);

        if (ending == Ending::Finished) {
            std::string links;
            for (int i = 0; i < writer.Written(); ++i) links += page::Link("http://paper.example/", "Paper");
            QCOMPARE(ReadFile(output), page::Page(links));
        } else {
            QCOMPARE(ReadFile(output), kOldPage);
            VERIFY_WAITED(WaitForReaderGone(writer)); // it stopped reading, long before the input's end
        }
        QCOMPARE(form.isVisible(), ending != Ending::WindowClosed);
        // Nothing beside the two files: no temporary page left behind.
        QCOMPARE(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
                 2);
    }

    // A file's size is known: the window shows the share read.
    void progressShowsTheShareOfAKnownSize()
    {
        static constexpr std::uint64_t kTotal = 7424000; // 7.08 MiB
        // Figures in an English sentence, under a locale of other digits
        // and separators.
        QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        TMainForm form;
        form.show();
        VERIFY_WAITED(WaitForActive(&form));
        ProgressSeen seen;
        std::atomic<bool> halfShown{false};
        ConvertResult result = ConvertResult::Cancelled;
        const ClickOutcome outcome = Drive(
            [&] {
                result = RunConversion(form, [&halfShown](const ConvertProgress& progress) {
                    if (!progress(0, kTotal) || !progress(kTotal / 2, kTotal)) return ConvertResult::Cancelled;
                    // Half read, until the progress window has shown it.
                    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgressDelayMs + kWaitMs);
                    while (!halfShown && std::chrono::steady_clock::now() < end) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    }
                    return progress(kTotal, kTotal) ? ConvertResult::Ok : ConvertResult::Cancelled;
                });
            },
            {}, Qt::Key_unknown,
            [&](QWidget* window) {
                Look(window, seen, 0);
                if (seen.barMaximum == 100 && seen.barValue == 50) halfShown = true;
                return false;
            });
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
        QVERIFY2(halfShown, qPrintable(QStringLiteral("the progress window at 50 of 100 with half the input read; "
                                                      "it showed %1 of %2, \"%3\", after %4 s")
                                           .arg(seen.barValue)
                                           .arg(seen.barMaximum)
                                           .arg(seen.texts.join(QStringLiteral("\", \"")))
                                           .arg((kProgressDelayMs + kWaitMs) / 1000.0)));
        QCOMPARE(result, ConvertResult::Ok);
        QCOMPARE(seen.barMaximum, 100);
        QVERIFY2(seen.texts.contains(QStringLiteral("Converting: 3.54 MiB of 7.08 MiB read")),
                 qPrintable(seen.texts.join(QStringLiteral("\", \""))));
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
        VERIFY_WAITED(WaitForActive(MainForm));
        QVERIFY(Choose(MainForm->SetInputFileButton, input));
        QVERIFY(Choose(MainForm->SetOutFileButton, output));

        SlowWriter writer(input);
        QStringList problems;
        QTimer::singleShot(0, MainForm, [&] {
            problems = Drive([] { ClickAt(MainForm->ConvertBUtton); }, {}, Qt::Key_unknown, [](QWidget* window) {
                           if (dynamic_cast<ProgressWindow*>(window) == nullptr) return false;
                           MainForm->close();
                           return true;
                       }).problems;
        });
        const std::optional<int> status = RunApplicationWithin(20000);
        QVERIFY2(status.has_value(), "the run ending once its window closed during a conversion; still running after 20 s");
        QCOMPARE(*status, 0);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
        QCOMPARE(ReadFile(output), kOldPage);
        VERIFY_WAITED(WaitForReaderGone(writer));
    }
};

int main(int argc, char** argv)
{
    WindowProgressTest suite;
    return RunWindowTests(suite, argc, argv);
}

#include "window_progress_test.moc"
