#include "window_driver.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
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

void Answer(QFileDialog* dialog, const std::optional<std::string>& choice, ClickOutcome& outcome)
{
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    outcome.dialogs.push_back({dialog->windowTitle(), nameBox != nullptr ? nameBox->text() : QString()});
    if (!choice) {
        dialog->reject();
        return;
    }
    const QString path = QFile::decodeName(QByteArray::fromStdString(*choice));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    // Typing drops the selection in the list, as it does with the focus in
    // the name box; a selected entry would win over the typed name.
    if (list != nullptr) list->selectionModel()->clear();
    bool picked = false;
    if (IsRegularFile(*choice)) {
        dialog->setDirectory(QFileInfo(path).absolutePath());
        auto* model = dialog->findChild<QFileSystemModel*>();
        const QModelIndex index = model != nullptr ? model->index(path) : QModelIndex();
        if (list != nullptr && index.isValid()) {
            list->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            picked = true;
        }
    }
    if (!picked) {
        if (nameBox == nullptr) {
            outcome.problems << QStringLiteral("file dialog without a file name box");
            dialog->reject();
            return;
        }
        nameBox->setText(path);
    }
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept checks the answer as OK would
}

void Answer(QMessageBox* box, ClickOutcome& outcome)
{
    MessageSeen seen{box->windowTitle(), box->text(), box->icon(), {}};
    const QList<QAbstractButton*> buttons = box->buttons();
    for (const QAbstractButton* button : buttons) seen.buttons << button->text().remove(QLatin1Char('&'));
    outcome.messages.push_back(seen);
    if (buttons.isEmpty()) {
        box->close();
    } else {
        buttons.first()->click();
    }
}

} // namespace

ClickOutcome Click(QAbstractButton* button, std::vector<std::optional<std::string>> choices)
{
    ClickOutcome outcome;
    std::size_t nextChoice = 0;
    QPointer<QWidget> answered;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        if (modal == answered) {
            // Still open after its answer: close it so the click can return.
            outcome.problems << QStringLiteral("%1 stayed open after its answer").arg(modal->metaObject()->className());
            modal->close();
            return;
        }
        answered = modal;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (nextChoice < choices.size()) {
                Answer(dialog, choices[nextChoice++], outcome);
            } else {
                outcome.problems << QStringLiteral("an unexpected file dialog");
                dialog->reject();
            }
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Answer(box, outcome);
        } else {
            outcome.problems << QStringLiteral("an unexpected %1").arg(modal->metaObject()->className());
            modal->close();
        }
    });
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    timer.stop();
    if (nextChoice < choices.size()) outcome.problems << QStringLiteral("no file dialog to answer");
    return outcome;
}

bool Choose(QAbstractButton* button, const std::string& path)
{
    const ClickOutcome outcome = Click(button, {path});
    return outcome.dialogs.size() == 1 && outcome.messages.empty() && outcome.problems.isEmpty();
}

int RunWindowTests(QObject& suite, int argc, char** argv)
{
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    int applicationArgc = 1;
    TApplication application(applicationArgc, argv);
    return QTest::qExec(&suite, argc, argv);
}
