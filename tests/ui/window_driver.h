#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QObject;

// What a message box showed before the driver closed it.
struct MessageSeen {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// What a file dialog offered when it opened.
struct DialogSeen {
    QString title;
    QString offeredName; // the name in its file name box
};

// The modal windows one click opened, in order.
struct ClickOutcome {
    std::vector<MessageSeen> messages;
    std::vector<DialogSeen> dialogs;
    QStringList problems; // anything the driver could not answer
};

// Clicks button as a person would and answers each modal window it opens,
// from a timer that runs inside the window's own modal loop. File dialogs
// get the next of choices (bytes of a path; std::nullopt cancels): an
// existing regular file is picked in the dialog's list, any other name is
// typed. Message boxes are recorded and closed with their button.
ClickOutcome Click(QAbstractButton* button, std::vector<std::optional<std::string>> choices = {});

// Chooses path in the file dialog that button opens; true if that was all
// the click showed.
bool Choose(QAbstractButton* button, const std::string& path);

// Runs a QtTest suite under the application object the window needs, with
// Qt's own file dialogs, which tests can reach.
int RunWindowTests(QObject& suite, int argc, char** argv);
