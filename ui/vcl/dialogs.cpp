#include "dialogs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>

#include "forms.h"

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
    const AnsiString direct = AnsiString::FromQString(chosen);
    if (!chosen.contains(QChar::ReplacementCharacter) || Exists(direct)) return direct;

    std::string path;
    const QStringList parts = chosen.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0) path += '/';
        const std::string bytes = AnsiString::FromQString(parts[i]);
        path += parts[i].contains(QChar::ReplacementCharacter) ? FindEntry(path, parts[i], bytes) : bytes;
    }
    return path;
}

} // namespace

TOpenDialog::TOpenDialog(QWidget* Owner) : QFileDialog(Owner)
{
    setAcceptMode(QFileDialog::AcceptOpen);
    setFileMode(QFileDialog::AnyFile);
}

bool TOpenDialog::Execute()
{
    if (!fileName_.IsEmpty()) selectFile(fileName_.ToQString());
    if (exec() != QDialog::Accepted) return false;
    const QStringList files = selectedFiles();
    if (files.isEmpty()) return false;
    fileName_ = PathOnDisk(files.first());
    return true;
}

TSaveDialog::TSaveDialog(QWidget* Owner) : TOpenDialog(Owner)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setOption(QFileDialog::DontConfirmOverwrite);
}

void ShowMessage(const QString& Msg)
{
    QMessageBox box(QMessageBox::NoIcon, Application != nullptr ? Application->Title() : QString(), Msg,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
