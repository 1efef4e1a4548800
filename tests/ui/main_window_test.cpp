// The window driven as a person uses it: real clicks, real file dialogs and
// message boxes, answered from the modal loops they run.
#include <filesystem>
#include <memory>
#include <stdexcept>

#include <QAccessible>
#include <QDir>
#include <QFileInfo>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontInfo>
#include <QMimeData>
#include <QScrollArea>
#include <QTextLayout>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "convert_streams.h"
#include "hotlists_in_encodings.h"
#include "main.h"
#include "memory_streams.h"
#include "page_text.h"
#include "temp_dir.h"
#include "window_driver.h"

namespace {

const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n";
const std::string kPage =
    page::Page(page::Folder("News") + page::Link("http://paper.example/", "Paper") + page::kListEnd);

QString ProgramTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

} // namespace

Q_DECLARE_METATYPE(DialogWay)
Q_DECLARE_METATYPE(std::string)

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<TMainForm> form_;

    TMainForm& Form() { return *form_; }
    std::string File(const char* name) const { return dir_->File(name); }

    QString WaitForScrollBar(const QString& after)
    {
        return WaitFor([this] { return Form().ScrollBox()->horizontalScrollBar()->isVisible(); },
                       QStringLiteral("a horizontal scroll bar after %1").arg(after), [this] {
                           const QSize size = Form().ScrollBox()->viewport()->size();
                           return QStringLiteral("none, the viewport %1 by %2").arg(size.width()).arg(size.height());
                       });
    }

private slots:
    void init()
    {
        dir_ = std::make_unique<TempDir>();
        form_ = std::make_unique<TMainForm>();
        form_->show();
        VERIFY_WAITED(WaitForActive(form_.get()));
    }

    void cleanup()
    {
        form_.reset();
        dir_.reset();
    }

    void startsWithItsStoredLayout()
    {
        QCOMPARE(Form().windowTitle(), QStringLiteral("Velvane"));
        QCOMPARE(Form().size(), QSize(519, 107));
        VERIFY_WAITED(WaitFor([this] { return !Form().windowIcon().isNull(); },
                              QStringLiteral("the window's icon once the window is on the screen"),
                              [] { return QStringLiteral("no icon"); }));

        struct Expected {
            QAbstractButton* button;
            QRect place;
            QString caption;
        };
        const Expected buttons[] = {
            {Form().SetInputFileButton, {8, 8, 75, 25}, QStringLiteral("Input File")},
            {Form().SetOutFileButton, {8, 40, 75, 25}, QStringLiteral("Output File")},
            {Form().ConvertBUtton, {160, 80, 201, 25}, QStringLiteral("Convert")},
            {Form().Help, {480, 80, 35, 25}, QStringLiteral("(C)")},
        };
        for (const Expected& expected : buttons) {
            QCOMPARE(expected.button->geometry(), expected.place);
            QCOMPARE(expected.button->text(), expected.caption);
        }
        for (TLabel* label : {Form().InputFileDisp, Form().OutputFileDisp}) {
            QCOMPARE(label->Caption(), QStringLiteral("---"));
            QCOMPARE(label->size(), label->sizeHint()); // sized to its text
            QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(Form().InputFileDisp->pos(), QPoint(96, 16));
        QCOMPARE(Form().OutputFileDisp->pos(), QPoint(96, 48));

        // 12-pixel text in the first Japanese Gothic face Debian ships.
        QCOMPARE(Form().ConvertBUtton->font().pixelSize(), 12);
        QCOMPARE(QFontInfo(Form().ConvertBUtton->font()).family(), QStringLiteral("IPAPGothic"));

        // Every control shows at start, so no scroll bars.
        QVERIFY(!Form().ScrollBox()->horizontalScrollBar()->isVisible());
        QVERIFY(!Form().ScrollBox()->verticalScrollBar()->isVisible());

        // Resizing moves nothing.
        Form().resize(300, 60);
        VERIFY_WAITED(WaitForScrollBar(QStringLiteral("the window shrank to 300 by 60")));
        Form().resize(900, 400);
        VERIFY_WAITED(WaitFor([this] { return Form().ScrollBox()->viewport()->size() == QSize(900, 400); },
                              QStringLiteral("the scroll box's viewport 900 by 400 after the window grew to that"),
                              [this] {
                                  const QSize size = Form().ScrollBox()->viewport()->size();
                                  return QStringLiteral("the viewport %1 by %2").arg(size.width()).arg(size.height());
                              }));
        for (const Expected& expected : buttons) QCOMPARE(expected.button->geometry(), expected.place);
    }

    void focusStartsOnInputFileAndTabsThroughTheButtons()
    {
        VERIFY_WAITED(WaitForFocus(Form().SetInputFileButton, QStringLiteral("the window opened"), nullptr));
        const QWidget* order[] = {Form().SetOutFileButton, Form().ConvertBUtton, Form().Help,
                                  Form().SetInputFileButton};
        for (const QWidget* next : order) {
            QWidget* before = QApplication::focusWidget();
            QTest::keyClick(before, Qt::Key_Tab);
            VERIFY_WAITED(WaitForFocus(next, QStringLiteral("Tab"), before));
        }
        QTest::keyClick(Form().SetInputFileButton, Qt::Key_Backtab);
        VERIFY_WAITED(WaitForFocus(Form().Help, QStringLiteral("Backtab"), Form().SetInputFileButton));
    }

    // Keys on the focused button, then on the message box it opens.
    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("boxKey");
        QTest::addColumn<QString>("shown"); // the start of the message, or "dialog"

        const auto row = [](const char* name, const char* button, Qt::Key key, Qt::KeyboardModifiers modifiers,
                            Qt::Key boxKey, const char* shown) {
            QTest::newRow(name) << QString::fromLatin1(button) << int(key) << int(modifiers) << int(boxKey)
                                << QString::fromUtf8(shown);
        };
        const char* const inputFails = "Can not open input file";
        row("Return, box closed by Return", "ConvertBUtton", Qt::Key_Return, Qt::NoModifier, Qt::Key_Return,
            inputFails);
        row("keypad Enter, box closed by Escape", "ConvertBUtton", Qt::Key_Enter, Qt::KeypadModifier, Qt::Key_Escape,
            inputFails);
        row("Space, box closed by Space", "Help", Qt::Key_Space, Qt::NoModifier, Qt::Key_Space, "Velvane");
        row("Return, box closed by keypad Enter", "Help", Qt::Key_Return, Qt::NoModifier, Qt::Key_Enter, "Velvane");
        row("Return opens a dialog", "SetInputFileButton", Qt::Key_Return, Qt::NoModifier, Qt::Key_unknown, "dialog");
    }

    void keysPressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, boxKey);
        QFETCH(QString, shown);
        auto* focused = Form().findChild<TButton*>(button);
        QVERIFY(focused != nullptr);
        QWidget* before = QApplication::focusWidget();
        focused->setFocus(Qt::TabFocusReason);
        VERIFY_WAITED(WaitForFocus(focused, QStringLiteral("setFocus"), before));

        const bool dialog = shown == QStringLiteral("dialog");
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(dir_->Path())));
        const ClickOutcome outcome =
            Drive([&] { PressKey(Qt::Key(key), Qt::KeyboardModifiers(modifiers)); },
                  dialog ? std::vector<FileChoice>{FileChoice(std::nullopt, DialogWay::Keyboard)}
                         : std::vector<FileChoice>{},
                  Qt::Key(boxKey));
        QDir::setCurrent(previous);

        // Anything that stayed open after its key is a problem too.
        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
        QCOMPARE(outcome.dialogs.size(), std::size_t{dialog ? 1u : 0u});
        QCOMPARE(outcome.messages.size(), std::size_t{dialog ? 0u : 1u});
        if (!dialog) QVERIFY(outcome.messages.front().text.startsWith(shown));
    }

    void convertRightAfterStartSaysInputCannotOpen()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(QString::fromStdString(dir_->Path())));
        const ClickOutcome outcome = Click(Form().ConvertBUtton);
        QDir::setCurrent(previous);

        QVERIFY2(outcome.problems.isEmpty(), qPrintable(outcome.problems.join(", ")));
        QCOMPARE(outcome.messages.size(), std::size_t{1});
        const MessageSeen& message = outcome.messages.front();
        QCOMPARE(message.text, QStringLiteral("Can not open input file"));
        QCOMPARE(message.title, ProgramTitle());
        QCOMPARE(message.title, Application->Title());
        QCOMPARE(message.icon, QMessageBox::NoIcon);
        QCOMPARE(message.buttons, QStringList{QStringLiteral("OK")});
        QVERIFY(std::filesystem::is_empty(dir_->Path()));
    }

    void onlyInputChosenSaysOutputCannotOpen()
    {
        WriteFile(File("in.hotlist"), kHotlist);
        QVERIFY(Choose(Form().SetInputFileButton, File("in.hotlist")));
        QCOMPARE(Form().InputFileDisp->Caption(), QString::fromStdString(File("in.hotlist")));

        const ClickOutcome outcome = Click(Form().ConvertBUtton);
        QCOMPARE(outcome.messages.size(), std::size_t{1});
        QCOMPARE(outcome.messages.front().text, QStringLiteral("Can not open output file"));
        QCOMPARE(Form().InputFileDisp->Caption(), QString::fromStdString(File("in.hotlist")));
        QCOMPARE(Form().OutputFileDisp->Caption(), QStringLiteral("---"));
    }

    // Also: an existing output is replaced without a question, and a second
    // conversion replaces the first one's page.
    void convertingWritesThePageAndShowsNothing()
    {
        WriteFile(File("in.hotlist"), kHotlist);
        WriteFile(File("out.html"), std::string(4096, 'x'));
        QVERIFY(Choose(Form().SetInputFileButton, File("in.hotlist")));
        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));
        QCOMPARE(Form().OutputFileDisp->Caption(), QString::fromStdString(File("out.html")));

        ClickOutcome outcome = Click(Form().ConvertBUtton);
        QVERIFY(outcome.messages.empty() && outcome.problems.isEmpty());
        QCOMPARE(ReadFile(File("out.html")), kPage);
        QVERIFY(QApplication::overrideCursor() == nullptr); // the busy cursor is gone

        WriteFile(File("in.hotlist"), "#URL\n\tNAME=Only\n\tURL=http://only.example/\n");
        outcome = Click(Form().ConvertBUtton);
        QVERIFY(outcome.messages.empty() && outcome.problems.isEmpty());
        QCOMPARE(ReadFile(File("out.html")), page::Page(page::Link("http://only.example/", "Only")));
    }

    // An old hotlist in its own encoding gives the page of the same hotlist
    // in UTF-8: the window decides the encoding by itself.
    void hotlistsInOtherEncodingsComeOutRight_data()
    {
        QTest::addColumn<std::string>("hotlist");
        QTest::addColumn<std::string>("expected");
        for (const encoded::Language& language : encoded::Languages()) {
            const std::string hotlist = encoded::HotlistOf(language.names);
            MemorySource source(hotlist);
            MemorySink utf8;
            ConvertStreams(source, utf8);
            for (const Encoding encoding : language.encodings) {
                const std::string row = std::string(language.name) + " in " + std::string(EncodingName(encoding));
                QTest::newRow(row.c_str()) << encoded::Encode(hotlist, encoding) << utf8.Bytes();
            }
        }
    }

    void hotlistsInOtherEncodingsComeOutRight()
    {
        QFETCH(std::string, hotlist);
        QFETCH(std::string, expected);
        WriteFile(File("in.hotlist"), hotlist);
        QVERIFY(Choose(Form().SetInputFileButton, File("in.hotlist")));
        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));
        const ClickOutcome outcome = Click(Form().ConvertBUtton);
        QVERIFY(outcome.messages.empty() && outcome.problems.isEmpty());
        QVERIFY(ReadFile(File("out.html")) == expected);
    }

    void cancellingADialogKeepsPathAndLabel()
    {
        WriteFile(File("in.hotlist"), kHotlist);
        QVERIFY(Choose(Form().SetInputFileButton, File("in.hotlist")));
        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));

        const std::pair<QAbstractButton*, QString> dialogs[] = {
            {Form().SetInputFileButton, QStringLiteral("in.hotlist")},
            {Form().SetOutFileButton, QStringLiteral("out.html")},
        };
        for (const auto& [button, lastName] : dialogs) {
            const ClickOutcome outcome = Click(button, {std::nullopt});
            QCOMPARE(outcome.dialogs.size(), std::size_t{1});
            QCOMPARE(outcome.dialogs.front().offeredName, lastName); // offered again
            QVERIFY(outcome.messages.empty());
        }

        QCOMPARE(Form().InputFileDisp->Caption(), QString::fromStdString(File("in.hotlist")));
        QCOMPARE(Form().OutputFileDisp->Caption(), QString::fromStdString(File("out.html")));
        QVERIFY(Click(Form().ConvertBUtton).messages.empty());
        QCOMPARE(ReadFile(File("out.html")), kPage);
    }

    // However a dialog ends, nothing of it stays to take the next click.
    void nextClickActsAfterADialog_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<DialogWay>("way");
        QTest::addColumn<bool>("relative");
        QTest::newRow("full path typed, Return") << true << DialogWay::Keyboard << false;
        QTest::newRow("name in the folder typed, Return") << true << DialogWay::Keyboard << true;
        QTest::newRow("double click") << true << DialogWay::DoubleClick << false;
        QTest::newRow("Open button") << true << DialogWay::Button << false;
        QTest::newRow("Escape") << false << DialogWay::Keyboard << false;
        QTest::newRow("Cancel button") << false << DialogWay::Button << false;
    }

    void nextClickActsAfterADialog()
    {
        QFETCH(bool, chosen);
        QFETCH(DialogWay, way);
        QFETCH(bool, relative);
        WriteFile(File("in.hotlist"), kHotlist);
        WriteFile(File("in.hotlist2"), kHotlist); // a second completion for the name
        // A name without its folder is typed where the dialog shows that folder.
        if (relative) QVERIFY(Choose(Form().SetInputFileButton, File("in.hotlist")));
        const FileChoice choice =
            chosen ? FileChoice(relative ? "in.hotlist" : File("in.hotlist"), way) : FileChoice(std::nullopt, way);
        const ClickOutcome dialog = Click(Form().SetInputFileButton, {choice});
        QVERIFY2(dialog.problems.isEmpty(), qPrintable(dialog.problems.join(", ")));
        QCOMPARE(Form().InputFileDisp->Caption(), chosen ? QString::fromStdString(File("in.hotlist")) : "---");

        const ClickOutcome convert = Click(Form().ConvertBUtton);
        QCOMPARE(convert.messages.size(), std::size_t{1});
        QCOMPARE(convert.messages.front().text,
                 chosen ? QStringLiteral("Can not open output file") : QStringLiteral("Can not open input file"));
    }

    // Dropped from a file manager: one file is chosen as input, as the
    // Input File dialog chooses it; anything else is left alone.
    void droppingAFileChoosesIt_data()
    {
        QTest::addColumn<QStringList>("urls"); // in the dropped list; DIR is the test's folder
        QTest::addColumn<QByteArray>("chosen"); // the file's name in DIR, or empty for none
        QTest::newRow("one file") << QStringList{"file://DIR/in.hotlist"} << QByteArray("in.hotlist");
        QTest::newRow("bytes that are not UTF-8") << QStringList{"file://DIR/caf%E9%20%26%20more.hotlist"}
                                                  << QByteArray("caf\xe9 & more.hotlist");
        QTest::newRow("two files") << QStringList{"file://DIR/in.hotlist", "file://DIR/caf%E9%20%26%20more.hotlist"}
                                   << QByteArray();
        QTest::newRow("a folder") << QStringList{"file://DIR/folder"} << QByteArray();
        QTest::newRow("a web page") << QStringList{"http://paper.example/in.hotlist"} << QByteArray();
    }

    void droppingAFileChoosesIt()
    {
        QFETCH(QStringList, urls);
        QFETCH(QByteArray, chosen);
        WriteFile(File("in.hotlist"), kHotlist);
        WriteFile(File("caf\xe9 & more.hotlist"), kHotlist);
        std::filesystem::create_directory(File("folder"));
        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));

        QMimeData data;
        QList<QUrl> list;
        for (QString url : urls) list << QUrl::fromEncoded(url.replace("DIR", QString::fromStdString(dir_->Path())).toLatin1());
        data.setUrls(list);
        const QPoint place(300, 40);
        QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QDragMoveEvent move(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        for (QEvent* event : std::initializer_list<QEvent*>{&enter, &move, &drop}) {
            QCoreApplication::sendEvent(Form().windowHandle(), event);
        }

        const ClickOutcome outcome = Click(Form().ConvertBUtton);
        if (chosen.isEmpty()) {
            QCOMPARE(Form().InputFileDisp->Caption(), QStringLiteral("---"));
            QCOMPARE(outcome.messages.size(), std::size_t{1});
            QCOMPARE(outcome.messages.front().text, QStringLiteral("Can not open input file"));
        } else {
            const std::string path = File(chosen.constData());
            QCOMPARE(Form().InputFileDisp->Caption(), QFile::decodeName(QByteArray::fromStdString(path)));
            QVERIFY(outcome.messages.empty());
            QCOMPARE(ReadFile(File("out.html")), kPage); // read from the very file dropped
        }
    }

    void labelShowsThePathExactly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ampersand") << QStringLiteral("Tom & Jerry &links.hotlist");
        QTest::newRow("markup") << QStringLiteral("<b>x</b> <i>list</i>.hotlist");
    }

    void labelShowsThePathExactly()
    {
        QFETCH(QString, name);
        // Named files that do not exist: the open dialog takes them too.
        const QString path = QString::fromStdString(dir_->Path()) + QLatin1Char('/') + name;
        QVERIFY(Choose(Form().SetInputFileButton, QFile::encodeName(path).toStdString()));

        TLabel* label = Form().InputFileDisp;
        QCOMPARE(label->Caption(), path);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        // As wide as the whole path set as plain text: no markup rendered,
        // no "&" taken away.
        QLabel plain;
        plain.setFont(label->font());
        plain.setTextFormat(Qt::PlainText);
        plain.setText(path);
        QCOMPARE(label->width(), plain.sizeHint().width());
    }

    // What a screen reader says for each control, before and after the files
    // are chosen and a page is written: the path through its button, never
    // the dashes, and the credit button by its word.
    void screenReaderHearsThePathsThroughTheirButtons()
    {
        struct Heard {
            QWidget* widget;
            QString name;
            QString description;
        };
        const auto check = [](const std::vector<Heard>& expected) {
            for (const Heard& heard : expected) {
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(heard.widget);
                QVERIFY(accessible != nullptr);
                QCOMPARE(accessible->text(QAccessible::Name), heard.name);
                QCOMPARE(accessible->text(QAccessible::Description), heard.description);
            }
        };
        const QString none = QStringLiteral("No file chosen");
        check({{Form().SetInputFileButton, QStringLiteral("Input File"), none},
               {Form().InputFileDisp, none, QString()},
               {Form().SetOutFileButton, QStringLiteral("Output File"), none},
               {Form().OutputFileDisp, none, QString()},
               {Form().ConvertBUtton, QStringLiteral("Convert"), QString()},
               {Form().Help, QStringLiteral("Credits"), QString()}});
        QCOMPARE(Form().InputFileDisp->text(), QStringLiteral("---"));
        QCOMPARE(Form().Help->text(), QStringLiteral("(C)"));

        // Names in a right-to-left script, on either side of a separator.
        const std::string folder = File("\xd9\x85\xd8\xac\xd9\x84\xd8\xaf"); // "folder" in Arabic
        std::filesystem::create_directory(folder);
        const std::string input = folder + "/\xd9\x85\xd9\x84\xd9\x81.adr";
        WriteFile(input, kHotlist);
        QVERIFY(Choose(Form().SetInputFileButton, input));
        QCOMPARE(Click(Form().ConvertBUtton).messages.size(), std::size_t{1});
        const QString inputPath = QString::fromStdString(input);
        check({{Form().SetInputFileButton, QStringLiteral("Input File"), inputPath},
               {Form().InputFileDisp, inputPath, QString()},
               {Form().SetOutFileButton, QStringLiteral("Output File"), none},
               {Form().ConvertBUtton, QStringLiteral("Convert"), QString()}});

        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));
        QVERIFY(Click(Form().ConvertBUtton).messages.empty());
        check({{Form().SetOutFileButton, QStringLiteral("Output File"), QString::fromStdString(File("out.html"))},
               {Form().OutputFileDisp, QString::fromStdString(File("out.html")), QString()},
               {Form().ConvertBUtton, QStringLiteral("Convert"), QStringLiteral("Bookmark page written")}});
    }

    // The names of a path with right-to-left names show in the path's own
    // order, left to right, each whole between its separators: ".adr" beside
    // its own name, not beside the folder's.
    void rightToLeftNamesKeepThePathsOrder()
    {
        const QString folder = QString::fromStdString(dir_->Path()) + QStringLiteral("/\u0645\u062c\u0644\u062f");
        std::filesystem::create_directory(QFile::encodeName(folder).toStdString());
        const QString path = folder + QStringLiteral("/\u0645\u0644\u0641.adr");
        QVERIFY(Choose(Form().SetInputFileButton, QFile::encodeName(path).toStdString()));
        TLabel* label = Form().InputFileDisp;
        QCOMPARE(label->Caption(), path);
        const QString shown = label->text();
        QTextLayout layout(shown, label->font());
        QTextOption option;
        option.setTextDirection(label->layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // Each name's leftmost and rightmost character, by the characters' centres.
        std::vector<std::pair<qreal, qreal>> names(1, {1e9, -1e9});
        for (int at = 0; at < int(shown.size()); ++at) {
            if (shown[at] == QLatin1Char('/')) {
                names.push_back({1e9, -1e9});
                continue;
            }
            if (shown[at] == QChar(0x2068) || shown[at] == QChar(0x2069)) continue;
            int leading = at;
            int trailing = at;
            const qreal x = (line.cursorToX(&leading, QTextLine::Leading) + line.cursorToX(&trailing, QTextLine::Trailing)) / 2;
            names.back() = {std::min(names.back().first, x), std::max(names.back().second, x)};
        }
        for (std::size_t name = 1; name < names.size(); ++name) {
            QVERIFY2(names[name].first > names[name - 1].second,
                     qPrintable(QStringLiteral("name %1 of \"%2\" shows left of the one before it").arg(name).arg(path)));
        }
    }

    // A path longer than the 259 characters that fit in Windows' MAX_PATH
    // is accepted; its label runs past the client area and brings up a
    // scroll bar instead.
    void longPathScrollsAndConverts()
    {
        std::string folder = dir_->Path();
        for (int i = 0; i < 4; ++i) folder += "/" + std::string(70, static_cast<char>('a' + i));
        std::filesystem::create_directories(folder);
        const std::string input = folder + "/in.hotlist";
        const std::string output = folder + "/out.html";
        QVERIFY(input.size() > 259);
        WriteFile(input, kHotlist);

        QVERIFY(Choose(Form().SetInputFileButton, input));
        QVERIFY(Choose(Form().SetOutFileButton, output));
        QCOMPARE(Form().InputFileDisp->Caption(), QString::fromStdString(input));
        QVERIFY(Form().InputFileDisp->geometry().right() > Form().width());
        VERIFY_WAITED(WaitForScrollBar(QStringLiteral("the input's label ran past the window")));
        QCOMPARE(Form().size(), QSize(519, 107));

        QVERIFY(Click(Form().ConvertBUtton).messages.empty());
        QCOMPARE(ReadFile(output), kPage);
    }

    // A one-line credit, whose box is wide enough not to wrap it.
    void creditLineShows()
    {
        const ClickOutcome outcome = Click(Form().Help);
        QCOMPARE(outcome.messages.size(), std::size_t{1});
        const MessageSeen& message = outcome.messages.front();
        QVERIFY(message.text.startsWith(QStringLiteral("Velvane")));
        QVERIFY(!message.text.contains(QLatin1Char('\n')));
        QVERIFY(message.oneLine); // not wrapped either
        QCOMPARE(message.title, Application->Title());
        QCOMPARE(message.icon, QMessageBox::NoIcon);
        QCOMPARE(message.buttons, QStringList{QStringLiteral("OK")});
    }

    void exceptionFromAHandlerIsShownAndTheWindowRuns()
    {
        QObject::connect(Form().Help, &TButton::OnClick, &Form(),
                         [](QObject*) { throw std::runtime_error("the handler failed"); });

        ClickOutcome outcome = Click(Form().Help);
        QCOMPARE(outcome.messages.size(), std::size_t{2}); // the credit line, then the exception
        QCOMPARE(outcome.messages[1].text, QStringLiteral("the handler failed"));
        QCOMPARE(outcome.messages[1].title, Application->Title());

        outcome = Click(Form().ConvertBUtton);
        QCOMPARE(outcome.messages.size(), std::size_t{1});
        QCOMPARE(outcome.messages.front().text, QStringLiteral("Can not open input file"));
    }

    // Last: the application's main form, run as the entry runs it.
    void closingTheMainFormEndsTheRun()
    {
        Application->CreateForm(MainForm);
        QVERIFY(MainForm != nullptr);
        QCOMPARE(Application->MainForm(), MainForm);
        QCOMPARE(MainForm->InputFileDisp->Caption(), QStringLiteral("---"));
        // Closed from within the run, once the run has shown it.
        bool shownInTheRun = false;
        QTimer::singleShot(0, MainForm, [&] {
            shownInTheRun = MainForm->isVisible();
            MainForm->close();
        });
        const std::optional<int> status = RunApplicationWithin(kWaitMs);
        QVERIFY2(status.has_value(),
                 qPrintable(QStringLiteral("the run ending once its main form closed; still running after %1 s")
                                .arg(kWaitMs / 1000)));
        QVERIFY(shownInTheRun);
        QCOMPARE(*status, 0);
    }
};

int main(int argc, char** argv)
{
    MainWindowTest suite;
    return RunWindowTests(suite, argc, argv);
}

#include "main_window_test.moc"
