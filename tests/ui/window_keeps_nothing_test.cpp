// A session with the window, run under a fresh home folder: the program
// keeps nothing between runs and reads no configuration, and neither do
// Qt's own file dialogs within it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <QTest>

#include "main.h"
#include "page_text.h"
#include "temp_dir.h"
#include "window_driver.h"

namespace {

const std::string kHotlist = "#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n";

// Made before the application starts: HOME and the XDG folders under it,
// and a configuration folder holding what an earlier Qt program left there.
std::unique_ptr<TempDir> home;
std::unique_ptr<TempDir> config;

std::string EarlierFolder()
{
    return config->File("earlier");
}

std::string EarlierSettings()
{
    const std::string url = "file://" + EarlierFolder();
    return "[FileDialog]\nhistory=" + url + "\nlastVisited=" + url + "\nsidebarWidth=0\nviewMode=Detail\n";
}

std::size_t Entries(const std::string& folder)
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

} // namespace

class WindowKeepsNothingTest : public QObject {
    Q_OBJECT

private slots:
    void sessionLeavesNothingAndTakesNothing()
    {
        TempDir work;
        const std::string input = work.File("in.hotlist");
        const std::string output = work.File("out.html");
        WriteFile(input, kHotlist);
        {
            TMainForm form;
            form.show();
            VERIFY_WAITED(WaitForActive(&form));

            for (const auto& [button, path] : {std::pair{form.SetInputFileButton, input},
                                               std::pair{form.SetOutFileButton, output}}) {
                const ClickOutcome outcome = Click(button, {path});
                QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
                QCOMPARE(outcome.dialogs.size(), std::size_t{1});
                // Nothing of the earlier program's dialog: not its folder,
                // not its history.
                const DialogSeen& dialog = outcome.dialogs.front();
                QVERIFY(dialog.folder != QString::fromStdString(EarlierFolder()));
                QCOMPARE(dialog.history, QStringList{dialog.folder}); // so Back is off
            }
            QVERIFY(Click(form.ConvertBUtton).messages.empty());
            QCOMPARE(ReadFile(output), page::Page(page::Link("http://paper.example/", "Paper")));

            // Within the run, each dialog offers its last name again.
            const ClickOutcome again = Click(form.SetInputFileButton, {std::nullopt});
            QCOMPARE(again.dialogs.size(), std::size_t{1});
            QCOMPARE(again.dialogs.front().offeredName, QStringLiteral("in.hotlist"));
        } // the window and its dialogs go

        QVERIFY(std::filesystem::is_empty(home->Path()));
        QCOMPARE(ReadFile(config->File("QtProject.conf")), EarlierSettings());
        QCOMPARE(Entries(config->Path()), std::size_t{2});
    }
};

int main(int argc, char** argv)
{
    home = std::make_unique<TempDir>();
    config = std::make_unique<TempDir>();
    std::filesystem::create_directory(EarlierFolder());
    WriteFile(config->File("QtProject.conf"), EarlierSettings());
    ::setenv("HOME", home->Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config->Path().c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", config->Path().c_str(), 1);
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) ::unsetenv(name);

    WindowKeepsNothingTest suite;
    int failures = RunWindowTests(suite, argc, argv);
    // The application has ended too, so whatever it writes on the way out
    // would be there now.
    if (!std::filesystem::is_empty(home->Path()) || ReadFile(config->File("QtProject.conf")) != EarlierSettings()) {
        std::fprintf(stderr, "FAIL: the run left files in its home or configuration folder\n");
        ++failures;
    }
    config.reset();
    home.reset();
    return failures;
}

#include "window_keeps_nothing_test.moc"
