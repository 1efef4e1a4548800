/*
 * Drives the tested window with simulated mouse and key events and answers the modal windows they
 * open, from a timer that keeps ticking while the action that opened them is still blocked. Drive
 * owns that timer and passes each file dialog or message box to an Answer overload, which records
 * what it showed before ending it. Waits go through WaitFor, whose empty string means success;
 * other results are collected as text in ClickOutcome::problems, so one failure does not leave a
 * modal loop running. RunWindowTests sets up the application object that all this relies on.
 */
#include "window_driver.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QPushButton>
#include <QPointer>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include "vcl/forms.h"

namespace {

// stat() follows symbolic links, so a link to a file counts. A folder, a device such as /dev/full
// or a missing name gives false, and Answer then types the name instead of looking for its row.
bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

QWindow* KeyWindow()
{
    // The modal window, or the active one: it hands keys on to an open popup.
    QWidget* window = QApplication::activeModalWidget();
    if (window == nullptr) window = QApplication::activeWindow();
    // A widget has a window handle only once its native window exists, one reason why Drive waits
    // for the window to be active before any key is sent.
    return window != nullptr ? window->windowHandle() : QGuiApplication::focusWindow();
}

// The event is given to the top-level window, not to the widget, so that Qt finds the receiver
// itself as it does for a real mouse; pos therefore has to be mapped into window coordinates
// first. Unlike in ClickAt, a null pos here is simply the widget's corner.
void DoubleClickAt(QWidget* widget, QPoint pos)
{
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
}

// Whether the dialog's list can show name: Qt lists no name whose bytes are
// not UTF-8, and hides those that start with a dot.
bool Listable(const std::string& name)
{
    // Stateless makes a sequence cut off at the end an error instead of something kept for a next
    // call: in "caf\xe9" the last byte opens a sequence that nothing completes. hasError() speaks
    // of the decoding already done, so the decoding has to come first.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(QByteArray::fromStdString(name)); // decodes when made a QString
    return !utf8.hasError() && !name.empty() && name.front() != '.';
}

// The row of name in the dialog's list, once the dialog's listing of its
// folder, which runs on a thread of its own, has brought it in.
QModelIndex ListedFile(QAbstractItemView* list, const QString& name, QStringList& problems)
{
    // The model is a tree and the view shows the children of one node, so rows are counted and
    // fetched under rootIndex(), asked for anew at each look because the listing may still be
    // changing.
    const QAbstractItemModel* model = list->model();
    QModelIndex found;
    const QString failed = WaitFor(
        [&] {
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data().toString() == name) found = index;
            }
            return found.isValid();
        },
        QStringLiteral("%1 listed in the file dialog").arg(name),
        [&] { return QStringLiteral("%1 other names listed").arg(model->rowCount(list->rootIndex())); });
    if (!failed.isEmpty()) problems << failed;
    // Invalid after a timeout, which is how Answer knows to give up. A plain QModelIndex holds
    // only until the model changes, so it has to be used before events run again.
    return found;
}

// Finds the button by its role, so it works for Open and Save alike and whatever the caption says;
// null when the box has none.
QAbstractButton* AcceptButton(QDialogButtonBox* box)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    }
    return nullptr;
}

// Records the dialog, then cancels it, types the name or picks the row. Each path that gives up
// rejects the dialog, because the action under test stays blocked in the dialog's modal loop until
// it closes.
void Answer(QFileDialog* dialog, const FileChoice& choice, ClickOutcome& outcome)
{
    // These object names belong to the widgets of Qt's own dialog; a native one has no such
    // children, hence the attribute set in RunWindowTests.
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The list or the detailed view, whichever the dialog shows.
    QAbstractItemView* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    // isVisibleTo() asks whether the view would show if the dialog did, so the view on the hidden
    // page is passed over even if the dialog itself is not on screen.
    if (list != nullptr && !list->isVisibleTo(dialog)) list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    auto* buttonBox = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // Recorded before the name box or the folder is touched, so it holds what the dialog offered
    // and not what the driver made of it.
    outcome.dialogs.push_back({dialog->windowTitle(), nameBox != nullptr ? nameBox->text() : QString(),
                               dialog->directory().absolutePath(), dialog->history()});
    if (nameBox == nullptr || list == nullptr || buttonBox == nullptr || AcceptButton(buttonBox) == nullptr) {
        outcome.problems << QStringLiteral("a file dialog without its name box, list or buttons");
        dialog->reject();
        return;
    }
    if (!choice.path) {
        if (choice.way == DialogWay::Keyboard) {
            PressKey(Qt::Key_Escape);
        } else {
            ClickAt(buttonBox->button(QDialogButtonBox::Cancel));
        }
        return;
    }

    const QString path = QFile::decodeName(QByteArray::fromStdString(*choice.path));
    // A name without a folder is the dialog's folder's.
    const std::string full = choice.path->front() == '/'
                                 ? *choice.path
                                 : QFile::encodeName(dialog->directory().absolutePath()).toStdString() + '/' + *choice.path;
    // Checked on the bytes rather than on the decoded name. With the dialog in /tmp/a, the choice
    // "in.hotlist" is looked up as /tmp/a/in.hotlist.
    const bool exists = IsRegularFile(full);
    // Nothing selected: a selected entry would win over a typed name.
    list->selectionModel()->clear();
    switch (choice.way) {
    case DialogWay::Keyboard:
        // The name goes in as typed; its last key brings up the name box's
        // completions. (Typed one key at a time, the offscreen platform lets
        // the completion list take the focus, and the dialog then rewrites
        // the name box from its list.)
        nameBox->setFocus();
        // setText() does not count as editing and so starts no completion; the real key that
        // follows does. For "out.html" the box gets "out.htm" and the key is "l". The path must
        // not be empty, and its last character has to exist in Latin-1.
        nameBox->setText(path.chopped(1));
        QTest::keyClick(KeyWindow(), path.back().toLatin1());
        // An existing file brings up the name box's completions once the
        // dialog has listed its folder: Return is to meet them.
        if (exists) {
            const QString failed = WaitFor([] { return QApplication::activePopupWidget() != nullptr; },
                                           QStringLiteral("the name box's completions after typing %1").arg(path),
                                           [] { return QStringLiteral("no list of them"); });
            if (!failed.isEmpty()) outcome.problems << failed;
        }
        PressKey(Qt::Key_Return);
        return;
    // Both mouse ways go on below the switch: they differ only in how the row is used once it is
    // found.
    case DialogWay::DoubleClick:
    case DialogWay::Button:
        break;
    }
    const QString name = QFileInfo(path).fileName();
    QModelIndex index;
    // full has at least one slash, its own first character or the one joined on above, so this
    // takes the bare name: "/tmp/a/in.hotlist" gives "in.hotlist".
    if (exists && Listable(full.substr(full.rfind('/') + 1))) {
        // The list shows one folder at a time, so the dialog has to move to the file's folder
        // before its row can turn up.
        dialog->setDirectory(QFileInfo(QFile::decodeName(QByteArray::fromStdString(full))).absolutePath());
        index = ListedFile(list, name, outcome.problems);
        // ListedFile has already noted the problem; only the dialog is left to end.
        if (!index.isValid()) {
            dialog->reject();
            return;
        }
    }
    // A failed search has returned above, so an invalid index here means that no search was made:
    // the file does not exist or the list cannot show it.
    if (!index.isValid()) { // typed instead
        if (choice.way == DialogWay::DoubleClick) {
            outcome.problems << QStringLiteral("no file to double-click");
            dialog->reject();
            return;
        }
        // The path goes in as it was chosen, folder included, since on this branch the dialog was
        // not moved to the file's folder.
        nameBox->setText(path);
        ClickAt(AcceptButton(buttonBox));
        return;
    }
    // The list sorts what its listing brings in, moving rows: the click goes
    // where the row is now, and no event runs between this look and it.
    list->scrollTo(index);
    // visualRect() is in the viewport's coordinates, so the clicks below go to list->viewport()
    // and not to the list. The row must have been scrolled into view for its centre to be
    // clickable.
    const QPoint place = list->visualRect(index).center();
    // Asks the question the click will ask: which row lies at this point? Without it a click on a
    // neighbouring row would quietly choose another file.
    if (list->indexAt(place) != index) {
        outcome.problems << QStringLiteral("%1 not under its own row's centre in the file dialog").arg(name);
        dialog->reject();
        return;
    }
    if (choice.way == DialogWay::DoubleClick) {
        DoubleClickAt(list->viewport(), place);
        return;
    }
    ClickAt(list->viewport(), place);
    // The accept button takes what the name box holds, so the click on the row must have reached
    // the box before the button is pressed.
    if (nameBox->text() != name) {
        outcome.problems << QStringLiteral("%1 in the name box after a click on its row; the name box held %2")
                                .arg(name, nameBox->text());
        dialog->reject();
        return;
    }
    ClickAt(AcceptButton(buttonBox));
}

// Records the box, then ends it with key, or for Qt::Key_unknown with a click on its first button.
// The record is made first because the box is on its way out once it is answered.
void Answer(QMessageBox* box, Qt::Key key, ClickOutcome& outcome)
{
    MessageSeen seen{box->windowTitle(), box->text(), box->icon(), {}};
    const QList<QAbstractButton*> buttons = box->buttons();
    // The ampersand marks the shortcut letter: "&OK" is recorded as "OK".
    for (const QAbstractButton* button : buttons) seen.buttons << button->text().remove(QLatin1Char('&'));
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        // Wrapped text makes the label at least two line spacings high. With a spacing of 17
        // pixels, a height of 20 is one line and 34 is two. Without the label, oneLine keeps its
        // default of true.
        seen.oneLine = label->height() < 2 * label->fontMetrics().lineSpacing();
    }
    outcome.messages.push_back(seen);
    if (key != Qt::Key_unknown) {
        PressKey(key);
    } else if (buttons.isEmpty()) {
        box->close();
    } else {
        ClickAt(buttons.first());
    }
}

} // namespace

std::optional<int> RunApplicationWithin(int timeoutMs)
{
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    // Fires inside the loop that Run() is running. The flag is needed because the exit code 1
    // alone could also be a status of the application's own.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        stuck = true;
        QCoreApplication::exit(1);
    });
    guard.start(timeoutMs);
    const int status = Application->Run();
    if (stuck) return std::nullopt;
    return status;
}

QString WaitFor(const std::function<bool()>& done, const QString& awaited, const std::function<QString()>& seen,
                int timeoutMs)
{
    // done() is tried before any waiting, so a condition that already holds costs nothing.
    if (QTest::qWaitFor(done, timeoutMs)) return {};
    // seen() is called only now, so it describes the state at the time of giving up. Dividing by
    // 1000.0 keeps fractions: 15000 prints as 15 and 2500 as 2.5.
    return QStringLiteral("%1; %2 after %3 s").arg(awaited, seen()).arg(timeoutMs / 1000.0);
}

QString Named(const QWidget* widget)
{
    if (widget == nullptr) return QStringLiteral("nothing");
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // A caption "&Convert" gives "Convert". A button without a caption falls through to its
        // object name, then to its class.
        if (!button->text().isEmpty()) return button->text().remove(QLatin1Char('&'));
    }
    if (!widget->objectName().isEmpty()) return widget->objectName();
    return QString::fromLatin1(widget->metaObject()->className());
}

QString WaitForFocus(const QWidget* widget, const QString& action, const QWidget* before)
{
    return WaitFor([widget] { return QApplication::focusWidget() == widget; },
                   QStringLiteral("focus on %1 after %2%3")
                       .arg(Named(widget), action,
                            before != nullptr ? QStringLiteral(" from ") + Named(before) : QString()),
                   [before] {
                       const QWidget* focus = QApplication::focusWidget();
                       // Tells an action that did nothing from one that sent the focus elsewhere;
                       // a null focus is named "nothing".
                       return focus == before ? QStringLiteral("focus stayed on %1").arg(Named(before))
                                              : QStringLiteral("focus on %1").arg(Named(focus));
                   });
}

QString WaitForActive(QWidget* window)
{
    // Activation arrives as an event some time after show(), so the event loop has to run before
    // this can become true.
    return WaitFor([window] { return window->isVisible() && window->isActiveWindow(); },
                   QStringLiteral("the %1 window shown and active").arg(Named(window)), [window] {
                       return QStringLiteral("%1, the active window %2")
                           .arg(window->isVisible() ? QStringLiteral("shown") : QStringLiteral("not shown"),
                                Named(QApplication::activeWindow()));
                   });
}

void ClickAt(QWidget* widget, QPoint pos)
{
    // QPoint() stands for the centre. The point (0, 0) is null too, so the very corner of a widget
    // cannot be asked for.
    if (pos.isNull()) pos = widget->rect().center();
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
}

void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(KeyWindow(), key, modifiers);
}

ClickOutcome Drive(const std::function<void()>& act, std::vector<FileChoice> choices, Qt::Key messageKey,
                   const std::function<bool(QWidget*)>& otherWindow)
{
    ClickOutcome outcome;
    std::size_t nextChoice = 0;
    // Becomes null when the window is destroyed, so a later window that happens to get the same
    // address is not taken for the one already answered.
    QPointer<QWidget> answered;
    QElapsedTimer sinceAnswer;
    bool answering = false; // answers may wait, running the event loop again
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (answering) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        // An answered window needs some turns of the event loop to close; until kWaitMs has
        // passed, these ticks leave it alone.
        if (modal == answered) {
            if (sinceAnswer.elapsed() < kWaitMs) return;
            // Still open long after its answer: close it so the action can return.
            outcome.problems << QStringLiteral("the %1 closed after its answer; still open after %2 s")
                                    .arg(Named(modal))
                                    .arg(kWaitMs / 1000);
            modal->close();
            return;
        }
        answering = true;
        // Keys go where the window system sends them, to the focus: wait
        // until the window is active and has given its focus out.
        QString failed = WaitForActive(modal);
        if (failed.isEmpty()) {
            failed = WaitFor(
                [modal] {
                    const QWidget* focus = QApplication::focusWidget();
                    return focus != nullptr && (focus == modal || modal->isAncestorOf(focus));
                },
                QStringLiteral("the focus in the %1 once it was active").arg(Named(modal)),
                [] { return QStringLiteral("focus on %1").arg(Named(QApplication::focusWidget())); });
        }
        // Noted, but the answer is still tried: a window left open would keep act() from
        // returning.
        if (!failed.isEmpty()) outcome.problems << failed;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            answered = modal;
            if (nextChoice < choices.size()) {
                // Each dialog uses up one choice, in the order given, whether or not the answer
                // succeeds.
                Answer(dialog, choices[nextChoice++], outcome);
            } else {
                outcome.problems << QStringLiteral("an unexpected file dialog");
                dialog->reject();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered = modal;
            Answer(box, messageKey, outcome);
        } else if (otherWindow) {
            // As long as this returns false the window stays unanswered, and a later tick calls
            // otherWindow again. Once it returns true, the window has kWaitMs to close.
            if (otherWindow(modal)) answered = modal;
        } else {
            answered = modal;
            outcome.problems << QStringLiteral("an unexpected %1").arg(modal->metaObject()->className());
            modal->close();
        }
        sinceAnswer.start();
        answering = false;
    });
    timer.start();
    // Modal windows that act() runs are answered during this call; the timer is stopped right
    // after it, so no later window gets an answer.
    act();
    timer.stop();
    if (nextChoice < choices.size()) outcome.problems << QStringLiteral("no file dialog to answer");
    return outcome;
}

ClickOutcome Click(QAbstractButton* button, std::vector<FileChoice> choices)
{
    // Passes no message key, so message boxes are closed with their first button.
    return Drive([button] { ClickAt(button); }, std::move(choices));
}

bool Choose(QAbstractButton* button, const FileChoice& choice)
{
    const ClickOutcome outcome = Click(button, {choice});
    const bool chosen = outcome.dialogs.size() == 1 && outcome.messages.empty() && outcome.problems.isEmpty();
    if (!chosen) {
        // The caller's check says only that choosing failed: say here how.
        QStringList messages;
        for (const MessageSeen& message : outcome.messages) messages << message.text;
        qWarning("choosing through %s: %d file dialogs, messages [%s], problems [%s]", qPrintable(Named(button)),
                 int(outcome.dialogs.size()), qPrintable(messages.join(QStringLiteral("; "))),
                 qPrintable(outcome.problems.join(QStringLiteral("; "))));
    }
    return chosen;
}

int RunWindowTests(QObject& suite, int argc, char** argv)
{
    // Set before the application object exists, so that it holds for every dialog the window
    // opens.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The application is told of argv[0] only, while qExec below gets the whole command line:
    // options and test names meant for QtTest do not reach the application.
    int applicationArgc = 1;
    TApplication application(applicationArgc, argv);
    return QTest::qExec(&suite, argc, argv);
}
