#include "vcl/dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QMessageBox>

#include "vcl/qt/paths.h"

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// The bytes of the one entry of directory whose name Qt shows as shown.
std::string FindEntry(const std::string& directory, const QString& shown, const std::string& fallback)
{
    DIR* stream = ::opendir(directory.empty() ? "." : directory.c_str());
    if (stream == nullptr) return fallback;
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (QFile::decodeName(entry->d_name) == shown) {
            found = entry->d_name;
            ++matches;
        }
    }
    ::closedir(stream);
    return matches == 1 ? found : fallback;
}

// Qt reads file names as UTF-8 and shows any other byte as U+FFFD, so the
// name a dialog returns may not be the name on disk. Each such part of the
// path is matched against its directory's entries to get the bytes back.
AnsiString PathOnDisk(const QString& chosen)
{
    const AnsiString direct = PathOf(chosen);
    if (!chosen.contains(QChar::ReplacementCharacter) || Exists(direct)) return direct;

    std::string path;
    const QStringList parts = chosen.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const std::string bytes = PathOf(parts[i]);
        path += parts[i].contains(QChar::ReplacementCharacter) ? FindEntry(path, parts[i], bytes) : bytes;
    }
    return path;
}

} // namespace

TCommonDialog::~TCommonDialog()
{
    delete dialog_;
}

QFileDialog& TCommonDialog::Dialog(bool save)
{
    if (dialog_ == nullptr) {
        // Over the owning window, and closed with it.
        dialog_ = new QFileDialog(qobject_cast<QWidget*>(parent()));
        dialog_->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog_->setFileMode(QFileDialog::AnyFile);
        // Qt's own dialog everywhere: a desktop's native one may refuse a
        // name that does not exist yet, or ask before replacing a file.
        dialog_->setOption(QFileDialog::DontUseNativeDialog);
        if (save) dialog_->setOption(QFileDialog::DontConfirmOverwrite);
    }
    return *dialog_;
}

TOpenDialog::TOpenDialog(TComponent* Owner) : TOpenDialog(Owner, false)
{
}

TOpenDialog::TOpenDialog(TComponent* Owner, bool save) : TCommonDialog(Owner), save_(save)
{
}

bool TOpenDialog::Execute()
{
    QFileDialog& dialog = Dialog(save_);
    if (!fileName_.IsEmpty()) dialog.selectFile(fileName_.ToString());
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    // The name box's list of completions is a popup window of its own, and
    // the dialog can close with it still open; it would swallow the next
    // click in the window.
    const QList<QCompleter*> completers = dialog.findChildren<QCompleter*>();
    for (QCompleter* completer : completers) {
        if (completer->popup() != nullptr) completer->popup()->hide();
    }
    if (!confirmed) return false;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return false;
    fileName_ = PathOnDisk(files.first());
    return true;
}

TSaveDialog::TSaveDialog(TComponent* Owner) : TOpenDialog(Owner, true)
{
}

void ShowMessage(const QString& Msg)
{
    QMessageBox box(QMessageBox::NoIcon, Application != nullptr ? Application->Title() : QString(), Msg,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
