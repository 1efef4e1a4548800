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
#include <QTest>
#include <QTimer>

#include "vcl/forms.h"

namespace {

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
    return window != nullptr ? window->windowHandle() : QGuiApplication::focusWindow();
}

void DoubleClickAt(QWidget* widget, QPoint pos)
{
    QWidget* window = widget->window();
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, pos));
}

// The row of name in the dialog's list, once the dialog has listed and
// sorted its folder, so that the row stays where it is. None if the listing
// settles without it: Qt lists no name whose bytes are not UTF-8.
QModelIndex ListedFile(QAbstractItemView* list, const QString& name)
{
    const QAbstractItemModel* model = list->model();
    const auto find = [&] {
        for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, list->rootIndex());
            if (index.data().toString() == name) return index;
        }
        return QModelIndex();
    };
    QPersistentModelIndex found;
    QRect place;
    int rows = -1;
    int unchanged = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        QTest::qWait(20);
        const QModelIndex index = find();
        const int count = model->rowCount(list->rootIndex());
        unchanged = count == rows ? unchanged + 1 : 0;
        if (index.isValid() && index == found && list->visualRect(index) == place) return index;
        if (!index.isValid() && unchanged >= 10) break;
        found = index;
        place = index.isValid() ? list->visualRect(index) : QRect();
        rows = count;
    }
    return QModelIndex();
}

QAbstractButton* AcceptButton(QDialogButtonBox* box)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) {
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    }
    return nullptr;
}

void Answer(QFileDialog* dialog, const FileChoice& choice, ClickOutcome& outcome)
{
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // The list or the detailed view, whichever the dialog shows.
    QAbstractItemView* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (list != nullptr && !list->isVisibleTo(dialog)) list = dialog->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    auto* buttonBox = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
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
    const bool exists = IsRegularFile(*choice.path);
    // Nothing selected: a selected entry would win over a typed name.
    list->selectionModel()->clear();
    switch (choice.way) {
    case DialogWay::Keyboard:
        // The name goes in as typed; its last key brings up the name box's
        // completions. (Typed one key at a time, the offscreen platform lets
        // the completion list take the focus, and the dialog then rewrites
        // the name box from its list.)
        nameBox->setFocus();
        nameBox->setText(path.chopped(1));
        QTest::keyClick(KeyWindow(), path.back().toLatin1());
        // An existing file brings up the name box's completions: let them come.
        if (exists) (void)QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 1000);
        PressKey(Qt::Key_Return);
        return;
    case DialogWay::DoubleClick:
    case DialogWay::Button:
        break;
    }
    QModelIndex index;
    if (exists) {
        dialog->setDirectory(QFileInfo(path).absolutePath());
        index = ListedFile(list, QFileInfo(path).fileName());
    }
    if (!index.isValid()) { // typed instead
        if (choice.way == DialogWay::DoubleClick) {
            outcome.problems << QStringLiteral("no file to double-click");
            dialog->reject();
            return;
        }
        nameBox->setText(path);
        ClickAt(AcceptButton(buttonBox));
        return;
    }
    list->scrollTo(index);
    const QPoint place = list->visualRect(index).center();
    if (choice.way == DialogWay::DoubleClick) {
        DoubleClickAt(list->viewport(), place);
    } else {
        ClickAt(list->viewport(), place);
        ClickAt(AcceptButton(buttonBox));
    }
}

void Answer(QMessageBox* box, Qt::Key key, ClickOutcome& outcome)
{
    MessageSeen seen{box->windowTitle(), box->text(), box->icon(), {}};
    const QList<QAbstractButton*> buttons = box->buttons();
    for (const QAbstractButton* button : buttons) seen.buttons << button->text().remove(QLatin1Char('&'));
    if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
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

void ClickAt(QWidget* widget, QPoint pos)
{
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
    QPointer<QWidget> answered;
    QElapsedTimer sinceAnswer;
    bool answering = false; // answers may wait, running the event loop again
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (answering) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        if (modal == answered) {
            if (sinceAnswer.elapsed() < 2000) return;
            // Still open long after its answer: close it so the action can return.
            outcome.problems << QStringLiteral("%1 stayed open after its answer").arg(modal->metaObject()->className());
            modal->close();
            return;
        }
        answering = true;
        // Keys go where the window system sends them, to the focus: wait
        // until the window is active and has given its focus out.
        if (!QTest::qWaitForWindowActive(modal)) outcome.problems << QStringLiteral("a modal window never became active");
        (void)QTest::qWaitFor(
            [modal] {
                const QWidget* focus = QApplication::focusWidget();
                return focus != nullptr && (focus == modal || modal->isAncestorOf(focus));
            },
            1000);
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            answered = modal;
            if (nextChoice < choices.size()) {
                Answer(dialog, choices[nextChoice++], outcome);
            } else {
                outcome.problems << QStringLiteral("an unexpected file dialog");
                dialog->reject();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            answered = modal;
            Answer(box, messageKey, outcome);
        } else if (otherWindow) {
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
    act();
    timer.stop();
    if (nextChoice < choices.size()) outcome.problems << QStringLiteral("no file dialog to answer");
    return outcome;
}

ClickOutcome Click(QAbstractButton* button, std::vector<FileChoice> choices)
{
    return Drive([button] { ClickAt(button); }, std::move(choices));
}

bool Choose(QAbstractButton* button, const FileChoice& choice)
{
    const ClickOutcome outcome = Click(button, {choice});
    return outcome.dialogs.size() == 1 && outcome.messages.empty() && outcome.problems.isEmpty();
}

int RunWindowTests(QObject& suite, int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    int applicationArgc = 1;
    TApplication application(applicationArgc, argv);
    return QTest::qExec(&suite, argc, argv);
}
