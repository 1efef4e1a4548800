// Each way a conversion can fail, met through the window: the right message,
// and afterwards the window as it was, ready for another try.
#include <filesystem>
#include <memory>
#include <unistd.h>

#include <QTest>

#include "main.h"
#include "page_text.h"
#include "temp_dir.h"
#include "window_driver.h"

namespace {

// One link is enough: it serves as content for each input file, and kPage is what converting it
// must give at the end.
const std::string kHotlist = "#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n";
const std::string kPage = page::Page(page::Link("http://paper.example/", "Paper"));

// What happens to the chosen files between choosing and converting.
enum class Change { None, RemoveInput, InputBecomesFolder, OutputBecomesFolder };

// The path as the captions are expected to show it, decoded in the same way as the driver decodes
// a choice before typing it.
QString Shown(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

// Lets a Change be stored in a test data column. It has to stand at global scope, hence after the
// unnamed namespace is closed.
Q_DECLARE_METATYPE(Change)

class WindowFaultsTest : public QObject {
    Q_OBJECT

private slots:
    void failureLeavesTheWindowAsItWas_data()
    {
        // Names are inside a fresh folder unless absolute; the input is
        // created unless it is called "missing".
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("message");

        // Paths stay byte arrays so that names which are not valid text arrive unchanged; only the
        // message is decoded.
        const auto row = [](const char* name, QByteArray input, QByteArray output, Change change,
                            const char* message) {
            QTest::newRow(name) << input << output << change << QString::fromUtf8(message);
        };
        // No file of this name is made, so the driver types it into the dialog instead of picking
        // it from the list.
        row("missing input", "missing", "out.html", Change::None, "Can not open input file");
        row("input removed after choosing", "in.hotlist", "out.html", Change::RemoveInput,
            "Can not open input file");
        row("input is a folder", "in.hotlist", "out.html", Change::InputBecomesFolder,
            "Can not open input file");
        row("output folder missing", "in.hotlist", "no such folder/out.html", Change::None,
            "Can not open output file");
        row("output is a folder", "in.hotlist", "out.html", Change::OutputBecomesFolder,
            "Can not open output file");
        // On Linux this device opens normally and refuses each write for lack of space, which
        // reaches the write error rather than the open error of the rows above.
        row("output device full", "in.hotlist", "/dev/full", Change::None, "Can not write output file");
        row("same file both ways", "in.hotlist", "in.hotlist", Change::None, "Input and output are the same file");
        // The input opens, so its path reached the file system intact.
        row("spaces", "my hot list.hotlist", "no such folder/out file.html", Change::None,
            "Can not open output file");
        row("ampersands", "R&D & more.hotlist", "no & such/out&.html", Change::None, "Can not open output file");
        row("quotes", "say \"hi\" 'there'.hotlist", "no such folder/it's.html", Change::None,
            "Can not open output file");
        // Neither byte is valid UTF-8 where it stands, so the dialog's list cannot show the input
        // even though it exists, and the driver types its name.
        row("bytes that are not UTF-8", "caf\xe9 \xff.hotlist", "no such folder/caf\xe9.html", Change::None,
            "Can not open output file");
    }

    void failureLeavesTheWindowAsItWas()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(Change, change);
        QFETCH(QString, message);

        TempDir dir;
        // Absolute names such as /dev/full are used as they are; "in.hotlist" becomes a file in
        // this row's temporary folder.
        const auto inDir = [&](const QByteArray& name) {
            return name.startsWith('/') ? name.toStdString() : dir.File(name.toStdString());
        };
        const std::string inputPath = inDir(input);
        const std::string outputPath = inDir(output);
        if (input != "missing") WriteFile(inputPath, kHotlist);
        // Made before anything fails, for the conversion at the end that shows the window still
        // works.
        WriteFile(dir.File("good.hotlist"), kHotlist);

        TMainForm form;
        form.show();
        VERIFY_WAITED(WaitForActive(&form));
        // The string becomes a FileChoice with the default way, so the dialog is ended with its
        // button.
        QVERIFY(Choose(form.SetInputFileButton, inputPath));
        QVERIFY(Choose(form.SetOutFileButton, outputPath));

        // Done only after both choices, since the faults are to be met by the conversion and not
        // by the file dialogs.
        switch (change) {
        case Change::None:
            break;
        case Change::RemoveInput:
            QVERIFY(::unlink(inputPath.c_str()) == 0);
            break;
        case Change::InputBecomesFolder:
            // The file has to go first: a folder cannot be created over an existing file.
            QVERIFY(::unlink(inputPath.c_str()) == 0);
            std::filesystem::create_directory(inputPath);
            break;
        case Change::OutputBecomesFolder:
            // Nothing to remove here: the output of this row has been chosen but not yet written.
            std::filesystem::create_directory(outputPath);
            break;
        }

        // Twice: the paths stay as chosen, so the same message comes again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            // No choices are passed, so a file dialog opening here would count as a problem and
            // fail the next check.
            const ClickOutcome outcome = Click(form.ConvertBUtton);
            QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
            QCOMPARE(outcome.messages.size(), std::size_t{1});
            QCOMPARE(outcome.messages.front().text, message);
            QCOMPARE(form.InputFileDisp->Caption(), Shown(inputPath));
            QCOMPARE(form.OutputFileDisp->Caption(), Shown(outputPath));
        }
        // The input is never written, not even when it is the output too.
        if (std::filesystem::is_regular_file(inputPath)) QCOMPARE(ReadFile(inputPath), kHotlist);

        // Still usable: other choices convert.
        QVERIFY(Choose(form.SetInputFileButton, dir.File("good.hotlist")));
        QVERIFY(Choose(form.SetOutFileButton, dir.File("good.html")));
        // No message box at all is the sign of success; the comparison below then checks what was
        // written.
        QVERIFY(Click(form.ConvertBUtton).messages.empty());
        QCOMPARE(ReadFile(dir.File("good.html")), kPage);
    }
};

// Written out instead of using a QtTest main macro, because the window needs the TApplication and
// the dialog setting that RunWindowTests provides.
int main(int argc, char** argv)
{
    WindowFaultsTest suite;
    return RunWindowTests(suite, argc, argv);
}

#include "window_faults_test.moc"
