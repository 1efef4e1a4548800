// The window driven as a person uses it: real clicks, real file dialogs and
// message boxes, answered from the modal loops they run.
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <variant>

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
#include "window_scenarios.h"

namespace {

// One folder with one link, then a list end. kPage is its page: the body's kListEnd answers the
// '-' line, and Page adds the one that closes the whole list.
const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n";
const std::string kPage =
    page::Page(page::Folder("News") + page::Link("http://paper.example/", "Paper") + page::kListEnd);

// Drops what data carries on the form, as a file manager's drag ends there.
void Drop(TMainForm& form, QMimeData& data)
{
    const QPoint place(300, 40);
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDragMoveEvent move(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The order matters: Qt passes moves and the drop on only to a widget that accepted the enter.
    // sendEvent calls the handlers before it returns, so they have run when this function ends,
    // and data has to live at least that long.
    for (QEvent* event : std::initializer_list<QEvent*>{&enter, &move, &drop}) {
        QCoreApplication::sendEvent(form.windowHandle(), event);
    }
}

QString ProgramTitle()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// The shared scenarios' driver for the Qt window: each action runs through
// Drive, which answers what it opens from within the window's modal loops,
// and the message boxes it saw wait to be read.
class QtWindowDriver : public scenario::WindowDriver {
public:
    QtWindowDriver(TMainForm& form, TempDir& dir) : form_(form), dir_(dir) {}

    // What went wrong is gathered here instead of ending the scenario at once, so the test has to
    // look at it after the run.
    const QStringList& Failures() const { return failures_; }

    std::string File(const std::string& name) const override { return dir_.File(name.c_str()); }
    void MakeFolder(const std::string& path) override { std::filesystem::create_directories(path); }
    // The :: picks the helper from temp_dir.h; without it the member would call itself for ever.
    // Click, Drop and ProgramTitle carry it too, since the members hide the free functions of the
    // same name.
    void WriteFile(const std::string& path, const std::string& bytes) override { ::WriteFile(path, bytes); }
    void RemoveFile(const std::string& path) override { std::filesystem::remove(path); }
    bool FileHolds(const std::string& path, const std::string& bytes) override
    {
        const std::string held = ReadFile(path);
        if (held == bytes) return true;
        Fail(path + " holds " + std::to_string(held.size()) + " bytes, not the " + std::to_string(bytes.size()) +
             " expected");
        return false;
    }
    bool FolderIsEmpty() override { return std::filesystem::is_empty(dir_.Path()); }
    std::string ProgramTitle() const override { return ::ProgramTitle().toStdString(); }

    std::optional<std::string> Choose(scenario::Button button, const std::optional<std::string>& path) override
    {
        // Without a path the dialog is cancelled. Any message box, any problem or a number of
        // dialogs other than one counts as a failure, so choosing a file can't hide a box that the
        // scenario did not expect.
        const ClickOutcome outcome = ::Click(ButtonOf(button), {path ? FileChoice(*path) : FileChoice(std::nullopt)});
        if (outcome.dialogs.size() != 1 || !outcome.messages.empty() || !outcome.problems.isEmpty()) {
            Fail("choosing through " + Named(ButtonOf(button)).toStdString() + ": " +
                 std::to_string(outcome.dialogs.size()) + " file dialogs, " + std::to_string(outcome.messages.size()) +
                 " messages, problems [" + outcome.problems.join(QStringLiteral("; ")).toStdString() + "]");
            return std::nullopt;
        }
        return outcome.dialogs.front().offeredName.toStdString();
    }

    void Click(scenario::Button button, const scenario::Answers& answers) override
    {
        Act([this, button] { ClickAt(ButtonOf(button)); }, answers, DialogWay::Button);
    }

    void Press(scenario::Key key, const scenario::Answers& answers) override
    {
        // Qt tells the keypad's Enter from Return by the key and by this modifier, so both are
        // sent as a real keyboard would.
        Act([key] { PressKey(QtKey(key), key == scenario::Key::KeypadEnter ? Qt::KeypadModifier : Qt::NoModifier); },
            answers, DialogWay::Keyboard);
    }

    bool FocusReaches(scenario::Button button, const std::string& after) override
    {
        // before_ is the widget that had the focus before the last action, noted by Act. It then
        // moves on to the present one, so a second call without an action between measures from
        // where the first ended.
        const QString failed = WaitForFocus(ButtonOf(button), QString::fromStdString(after), before_);
        before_ = QApplication::focusWidget();
        if (!failed.isEmpty()) Fail(failed.toStdString());
        return failed.isEmpty();
    }

    bool MoveFocusTo(scenario::Button button) override
    {
        // Back from a box that had the focus: the window is active again first.
        form_.activateWindow();
        const QString inactive = WaitForActive(&form_);
        if (!inactive.isEmpty()) Fail(inactive.toStdString());
        QWidget* before = QApplication::focusWidget();
        ButtonOf(button)->setFocus(Qt::TabFocusReason);
        const QString failed = WaitForFocus(ButtonOf(button), QStringLiteral("setFocus"), before);
        if (!failed.isEmpty()) Fail(failed.toStdString());
        return failed.isEmpty();
    }

    bool LabelShows(scenario::Label label, const std::string& text) override
    {
        const TLabel* shown = label == scenario::Label::InputFile ? form_.InputFileDisp : form_.OutputFileDisp;
        if (shown->Caption() == QString::fromStdString(text)) return true;
        Fail("the label shows \"" + shown->Caption().toStdString() + "\", not \"" + text + "\"");
        return false;
    }

    std::optional<scenario::Message> ReadMessage() override
    {
        if (messages_.empty()) return std::nullopt;
        // A copy, because the erase that follows would leave a reference to the front pointing at
        // the next message or past the end. Messages are read oldest first, each once.
        const MessageSeen seen = messages_.front();
        messages_.erase(messages_.begin());
        scenario::Message message;
        message.title = seen.title.toStdString();
        message.text = seen.text.toStdString();
        for (const QString& button : seen.buttons) message.buttons.push_back(button.toStdString());
        message.icon = seen.icon != QMessageBox::NoIcon;
        message.oneLine = seen.oneLine;
        return message;
    }

    void Settle() override {} // an action returns once what it started has ended

    bool NothingMore() override
    {
        // The busy cursor is gone too.
        const bool nothing = messages_.empty() && form_.cursor().shape() != Qt::BusyCursor;
        if (!nothing) Fail(std::to_string(messages_.size()) + " message boxes unread, or the busy cursor left");
        return nothing;
    }

    std::string WindowCaption() override { return form_.windowTitle().toStdString(); }
    scenario::Place ClientArea() override { return {0, 0, form_.width(), form_.height()}; }
    scenario::Place PlaceOf(scenario::Control control) override
    {
        const QRect place = WidgetOf(control)->geometry();
        return {place.x(), place.y(), place.width(), place.height()};
    }
    std::string CaptionOf(scenario::Button button) override { return ButtonOf(button)->text().toStdString(); }
    bool TakesFocus(scenario::Control control) override { return WidgetOf(control)->focusPolicy() != Qt::NoFocus; }
    bool ShowsScrollBars() override
    {
        return form_.ScrollBox()->horizontalScrollBar()->isVisible() ||
               form_.ScrollBox()->verticalScrollBar()->isVisible();
    }
    int Scaled(int pixels) const override { return pixels; } // Qt's pixels are already the device's own

    void Drop(const std::vector<std::string>& paths) override
    {
        QMimeData data;
        QList<QUrl> urls;
        // The bytes of each path go through decodeName, Qt's own reading of file names, and all
        // the files travel in one drop.
        for (const std::string& path : paths) urls << QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
        data.setUrls(urls);
        ::Drop(form_, data);
    }

    scenario::Heard HeardOf(scenario::Control control) override
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(WidgetOf(control));
        // A text no control should have, so a comparison fails with a readable reason instead of
        // the test crashing on a null pointer.
        if (accessible == nullptr) return {"(no accessible interface)", ""};
        return {accessible->text(QAccessible::Name).toStdString(),
                accessible->text(QAccessible::Description).toStdString()};
    }

    void ThrowFromHandler(scenario::Button button, const std::string& what, bool afterItsOwnWork) override
    {
        auto* target = static_cast<TButton*>(ButtonOf(button));
        // try_emplace stores the button's handler the first time only. On a second call for one
        // button OnClick already holds the throwing handler, but the map gives back the real one,
        // so own never throws what an earlier call set up.
        auto own = handlers_.try_emplace(target, target->OnClick).first->second;
        // own is captured by value and so outlives this call. With afterItsOwnWork the click does
        // all it normally does and throws then; without it nothing but the throw happens.
        target->OnClick = [own, what, afterItsOwnWork](TObject* Sender) {
            if (afterItsOwnWork) own(Sender);
            throw std::runtime_error(what);
        };
    }

    void Fail(const std::string& what) override { failures_ << QString::fromStdString(what); }

private:
    QWidget* WidgetOf(scenario::Control control) const
    {
        if (const auto* button = std::get_if<scenario::Button>(&control)) return ButtonOf(*button);
        return std::get<scenario::Label>(control) == scenario::Label::InputFile ? form_.InputFileDisp
                                                                               : form_.OutputFileDisp;
    }

    QAbstractButton* ButtonOf(scenario::Button button) const
    {
        switch (button) {
        case scenario::Button::InputFile: return form_.SetInputFileButton;
        case scenario::Button::OutputFile: return form_.SetOutFileButton;
        case scenario::Button::Convert: return form_.ConvertBUtton;
        case scenario::Button::Credits: return form_.Help;
        }
        return nullptr;
    }

    static Qt::Key QtKey(scenario::Key key)
    {
        switch (key) {
        case scenario::Key::Tab: return Qt::Key_Tab;
        case scenario::Key::Return: return Qt::Key_Return;
        case scenario::Key::KeypadEnter: return Qt::Key_Enter;
        case scenario::Key::Space: return Qt::Key_Space;
        case scenario::Key::Escape: return Qt::Key_Escape;
        }
        return Qt::Key_unknown;
    }

    // The way Click and Press run: the scenario's answers become file choices, Drive performs the
    // act with them, and what it saw is sorted into failures and waiting messages. Message boxes
    // are not failures here; ReadMessage hands them out and NothingMore notices those left.
    void Act(const std::function<void()>& act, const scenario::Answers& answers, DialogWay way)
    {
        std::vector<FileChoice> choices;
        for (const std::optional<std::string>& file : answers.files) {
            choices.push_back(file ? FileChoice(*file, way) : FileChoice(std::nullopt, way));
        }
        // Has to be noted before Drive, since the act may move the focus.
        before_ = QApplication::focusWidget();
        const ClickOutcome outcome = Drive(act, choices, QtKey(answers.messageKey));
        for (const QString& problem : outcome.problems) Fail(problem.toStdString());
        // An answer that no dialog asked for is as wrong as a dialog without an answer: one file
        // given and none opened is reported as 0 file dialogs, not 1.
        if (outcome.dialogs.size() != answers.files.size()) {
            Fail(std::to_string(outcome.dialogs.size()) + " file dialogs opened, not " +
                 std::to_string(answers.files.size()));
        }
        // Appended, so messages still unread from an earlier action stay ahead of these.
        messages_.insert(messages_.end(), outcome.messages.begin(), outcome.messages.end());
    }

    TMainForm& form_;
    TempDir& dir_;
    std::map<TButton*, TNotifyEvent> handlers_; // each button's own, before it threw
    std::vector<MessageSeen> messages_;
    QWidget* before_ = nullptr;
    QStringList failures_;
};

} // namespace

// Lets a data column hold this type, as addColumn and QFETCH need it known to Qt's meta-type
// system. The macro has to stand outside any namespace.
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
        // The scroll bar appears only once Qt has laid the window out again, so this waits for it.
        // The last function describes what was there instead, for the report when the wait fails.
        return WaitFor([this] { return Form().ScrollBox()->horizontalScrollBar()->isVisible(); },
                       QStringLiteral("a horizontal scroll bar after %1").arg(after), [this] {
                           const QSize size = Form().ScrollBox()->viewport()->size();
                           return QStringLiteral("none, the viewport %1 by %2").arg(size.width()).arg(size.height());
                       });
    }

private slots:
    void init()
    {
        // Qt Test calls this before each test function and each data row, so every run has a new
        // folder and a window with nothing chosen.
        dir_ = std::make_unique<TempDir>();
        form_ = std::make_unique<TMainForm>();
        form_->show();
        VERIFY_WAITED(WaitForActive(form_.get()));
    }

    void cleanup()
    {
        // In this order, so the form is gone before the folder holding its files is deleted.
        form_.reset();
        dir_.reset();
    }

    // What the shared layout scenario leaves to Qt: the icon once the window
    // shows, the Japanese face Debian ships, labels sized to their text, and
    // places that resizing never moves.
    void storedLayoutOnQt()
    {
        VERIFY_WAITED(WaitFor([this] { return !Form().windowIcon().isNull(); },
                              QStringLiteral("the window's icon once the window is on the screen"),
                              [] { return QStringLiteral("no icon"); }));
        // 12-pixel text in the first Japanese Gothic face Debian ships.
        QCOMPARE(Form().ConvertBUtton->font().pixelSize(), 12);
        // QFontInfo names the face really found; font() would only repeat the one asked for.
        QCOMPARE(QFontInfo(Form().ConvertBUtton->font()).family(), QStringLiteral("IPAPGothic"));
        for (TLabel* label : {Form().InputFileDisp, Form().OutputFileDisp}) {
            QCOMPARE(label->size(), label->sizeHint()); // sized to its text
        }

        const QRect convert = Form().ConvertBUtton->geometry();
        Form().resize(300, 60);
        VERIFY_WAITED(WaitForScrollBar(QStringLiteral("the window shrank to 300 by 60")));
        Form().resize(900, 400);
        // A scroll bar takes its room from the viewport, so a viewport as large as the window also
        // shows that both bars are gone.
        VERIFY_WAITED(WaitFor([this] { return Form().ScrollBox()->viewport()->size() == QSize(900, 400); },
                              QStringLiteral("the scroll box's viewport 900 by 400 after the window grew to that"),
                              [this] {
                                  const QSize size = Form().ScrollBox()->viewport()->size();
                                  return QStringLiteral("the viewport %1 by %2").arg(size.width()).arg(size.height());
                              }));
        QCOMPARE(Form().ConvertBUtton->geometry(), convert);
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
        // A bare name means the file in the folder the dialog shows, which the choice above has
        // set to the test's own.
        const FileChoice choice =
            chosen ? FileChoice(relative ? "in.hotlist" : File("in.hotlist"), way) : FileChoice(std::nullopt, way);
        const ClickOutcome dialog = Click(Form().SetInputFileButton, {choice});
        QVERIFY2(dialog.problems.isEmpty(), qPrintable(dialog.problems.join(", ")));
        QCOMPARE(Form().InputFileDisp->Caption(), chosen ? QString::fromStdString(File("in.hotlist")) : "---");

        // This is the click that a leftover of the dialog might swallow. Its message proves that
        // it arrived and shows the state too: with an input chosen the conversion gets as far as
        // the missing output, without one it stops at the input.
        const ClickOutcome convert = Click(Form().ConvertBUtton);
        QCOMPARE(convert.messages.size(), std::size_t{1});
        QCOMPARE(convert.messages.front().text,
                 chosen ? QStringLiteral("Can not open output file") : QStringLiteral("Can not open input file"));
    }

    // The scenarios both programs share, driven here through the Qt window.
    void scenarios_data()
    {
        QTest::addColumn<int>("index");
        const auto& scenarios = scenario::Scenarios();
        for (std::size_t i = 0; i < scenarios.size(); ++i) QTest::newRow(scenarios[i].name) << int(i);
    }

    void scenarios()
    {
        QFETCH(int, index);
        // A new driver for each row, so failures and unread messages of one scenario can't reach
        // the next.
        QtWindowDriver driver(Form(), *dir_);
        scenario::Scenarios()[std::size_t(index)].run(driver);
        QVERIFY2(driver.Failures().isEmpty(), qPrintable(driver.Failures().join(QStringLiteral("\n"))));
    }

    // Tab's way back, which only Qt's window can be sent from outside.
    void backtabGoesBackThroughTheButtons()
    {
        // The first button has to hold the focus before Backtab is sent; from there the way back
        // wraps round to the last, Help.
        VERIFY_WAITED(WaitForFocus(Form().SetInputFileButton, QStringLiteral("the window opened"), nullptr));
        QTest::keyClick(Form().SetInputFileButton, Qt::Key_Backtab);
        VERIFY_WAITED(WaitForFocus(Form().Help, QStringLiteral("Backtab"), Form().SetInputFileButton));
    }

    // Drops that only Qt's window is handed, beside the shared scenario's: a
    // name whose bytes are not UTF-8 is chosen with its very bytes, and a
    // page from the web is left alone.
    void droppingWhatOnlyQtIsHanded_data()
    {
        QTest::addColumn<QString>("url"); // DIR is the test's folder
        QTest::addColumn<QByteArray>("chosen"); // the file's name in DIR, or empty for none
        // %E9 is a single byte that begins no valid UTF-8 here, as a blank follows it; %20%26%20
        // is the blank, ampersand and blank of the name.
        QTest::newRow("bytes that are not UTF-8") << QStringLiteral("file://DIR/caf%E9%20%26%20more.hotlist")
                                                  << QByteArray("caf\xe9 & more.hotlist");
        // The address ends in the name of a hotlist, so only its scheme tells that it is no local
        // file.
        QTest::newRow("a web page") << QStringLiteral("http://paper.example/in.hotlist") << QByteArray();
    }

    void droppingWhatOnlyQtIsHanded()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, chosen);
        // The hex escape stops at the blank, which is no hex digit. The file is written for the
        // web row as well, where nothing may pick it up.
        WriteFile(File("caf\xe9 & more.hotlist"), kHotlist);
        QVERIFY(Choose(Form().SetOutFileButton, File("out.html")));

        QMimeData data;
        // fromEncoded takes the percent escapes as they are, so E9 stays the byte it stands for.
        // DIR is filled in here because the folder's name is random.
        data.setUrls({QUrl::fromEncoded(url.replace("DIR", QString::fromStdString(dir_->Path())).toLatin1())});
        Drop(Form(), data);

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
        // QLabel could take a single & for a shortcut mark and the tags of the next row for rich
        // text.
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

    // The names of a path with right-to-left names show in the path's own
    // order, left to right, each whole between its separators: ".adr" beside
    // its own name, not beside the folder's.
    void rightToLeftNamesKeepThePathsOrder()
    {
        // Both names are Arabic. Left to the usual bidirectional order, the separator between two
        // right-to-left names joins them into one right-to-left run, which puts the file to the
        // left of its folder.
        const QString folder = QString::fromStdString(dir_->Path()) + QStringLiteral("/\u0645\u062c\u0644\u062f");
        std::filesystem::create_directory(QFile::encodeName(folder).toStdString());
        const QString path = folder + QStringLiteral("/\u0645\u0644\u0641.adr");
        QVERIFY(Choose(Form().SetInputFileButton, QFile::encodeName(path).toStdString()));
        TLabel* label = Form().InputFileDisp;
        QCOMPARE(label->Caption(), path);
        // The text drawn can hold direction marks that the caption leaves out, so the drawn text
        // is what gets laid out.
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
            // U+2068 and U+2069 open and close a direction isolate. They draw nothing, and their
            // positions could stretch a name's bounds.
            if (shown[at] == QChar(0x2068) || shown[at] == QChar(0x2069)) continue;
            // Two copies, because cursorToX may move the position it is given to a valid cursor
            // place.
            int leading = at;
            int trailing = at;
            // In right-to-left text the leading edge is the right one, so the mean serves both
            // directions: edges at 50 and 42 give 46, as do 42 and 50.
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
        // Four names of 70 characters with their separators make 284, and "/in.hotlist" adds 11,
        // so the limit is passed whatever the temporary folder is called. Each name alone stays
        // short enough for common file systems.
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

    // Last: the application's main form, run as the entry runs it.
    void closingTheMainFormEndsTheRun()
    {
        Application->CreateForm(MainForm);
        QVERIFY(MainForm != nullptr);
        QCOMPARE(Application->MainForm(), MainForm);
        QCOMPARE(MainForm->InputFileDisp->Caption(), QStringLiteral("---"));
        // Closed from within the run, once the run has shown it.
        bool shownInTheRun = false;
        // A timer of 0 ms fires only once an event loop runs, so the form is looked at and closed
        // from inside the run started below.
        QTimer::singleShot(0, MainForm, [&] {
            shownInTheRun = MainForm->isVisible();
            MainForm->close();
        });
        // The window init() opened is still there, so it is the main form closing, not the last
        // window, that has to end the run. The time limit turns a run that never ends into an
        // empty status instead of a hanging test.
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
    // form_ is empty until init() runs, so building the suite here makes no widget; Qt allows none
    // before the application object exists.
    MainWindowTest suite;
    return RunWindowTests(suite, argc, argv);
}

#include "main_window_test.moc"
