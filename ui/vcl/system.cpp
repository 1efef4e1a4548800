/*
 * Converts path bytes to and from Qt text with QFile's file name encoding, and asks stat whether a
 * path is a folder.
 */
#include "system.h"

#include <sys/stat.h>

#include <QFile>

QString AnsiString::ToString() const
{
    return QFile::decodeName(QByteArray(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
}

AnsiString AnsiString::FromQString(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

bool DirectoryExists(const AnsiString& Directory)
{
    struct stat info;
    // When stat fails, as for a missing path, info is not read.
    return ::stat(Directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
