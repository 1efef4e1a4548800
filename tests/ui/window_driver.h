#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QObject;
class QWidget;

// How a person ends a file dialog.
enum class DialogWay {
    Button,      // the Open or Save button, or Cancel
    Keyboard,    // the name typed into the name box, then Return; or Escape
    DoubleClick, // a double click on the file in the list (an existing file only)
};

// The answer to one file dialog: the bytes of a path, or std::nullopt to cancel.
struct FileChoice {
    FileChoice(std::nullopt_t, DialogWay how = DialogWay::Button) : way(how) {}
    FileChoice(std::string bytes, DialogWay how = DialogWay::Button) : path(std::move(bytes)), way(how) {}
    FileChoice(const char* bytes, DialogWay how = DialogWay::Button) : path(bytes), way(how) {}

    std::optional<std::string> path;
    DialogWay way;
};

// What a message box showed before the driver closed it.
struct MessageSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    bool oneLine = true; // the text fits on one line of the box
};

// What a file dialog offered when it opened.
struct DialogSeen {
    QString title;
    QString offeredName; // the name in its file name box
    QString folder;      // the folder it lists
    QStringList history; // the folders it offers to go back to
};

// The modal windows one action opened, in order.
struct ClickOutcome {
    std::vector<MessageSeen> messages;
    std::vector<DialogSeen> dialogs;
    QStringList problems; // anything the driver could not answer
};

// Runs act, a person's action on the window, and answers each modal window
// it opens, from a timer that runs inside the window's own modal loop. File
// dialogs get the next of choices: an existing regular file is picked in the
// dialog's list, any other name is typed (DialogWay says how the dialog is
// then ended). Message boxes are recorded and closed with messageKey, or with
// their button when it is Qt::Key_unknown. Any other modal window is a
// problem, unless otherWindow takes it: it is called until it returns true.
ClickOutcome Drive(const std::function<void()>& act, std::vector<FileChoice> choices = {},
                   Qt::Key messageKey = Qt::Key_unknown,
                   const std::function<bool(QWidget*)>& otherWindow = {});

// Clicks button as a person would, through its window, and answers what opens.
ClickOutcome Click(QAbstractButton* button, std::vector<FileChoice> choices = {});

// Chooses path in the file dialog that button opens; true if that was all
// the click showed.
bool Choose(QAbstractButton* button, const FileChoice& choice);

// A mouse click and a key press as the window system delivers them: to the
// window under the pointer or with the focus, and through any open popup.
void ClickAt(QWidget* widget, QPoint pos = QPoint());
void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The bound on each of the tests' waits, far above what a healthy run needs.
inline constexpr int kWaitMs = 15000;

// Waits up to timeoutMs for done(), running the event loop. Returns an empty
// string once done() holds, or else what the wait was for and what seen()
// said then: "awaited; seen after 15 s".
QString WaitFor(const std::function<bool()>& done, const QString& awaited, const std::function<QString()>& seen,
                int timeoutMs = kWaitMs);

// A widget as failure messages name it: a button by its caption, any other
// by its object name or class; "nothing" for none.
QString Named(const QWidget* widget);

// Waits for the focus to reach widget after the action that was to move it
// there from where it was (before, if anywhere).
QString WaitForFocus(const QWidget* widget, const QString& action, const QWidget* before);

// Waits for window to be shown and active, so that keys reach it.
QString WaitForActive(QWidget* window);

// Fails the test with the wait's message when the wait ran out.
#define VERIFY_WAITED(wait)                                                                                      \
    do {                                                                                                         \
        const QString failed_ = (wait);                                                                          \
        QVERIFY2(failed_.isEmpty(), qPrintable(failed_));                                                        \
    } while (false)

// Runs the application's message loop as the program's entry does
// (Application->Run()); should it still run after timeoutMs, ends it: the
// run's status, or std::nullopt when it had to be ended.
std::optional<int> RunApplicationWithin(int timeoutMs);

// Runs a QtTest suite under the application object the window needs, with
// Qt's own file dialogs, which tests can reach.
int RunWindowTests(QObject& suite, int argc, char** argv);
