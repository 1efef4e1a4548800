#include "vcl/system.h"

#include <sys/stat.h>

#include <QFile>

#include "vcl/qt/paths.h"

String AnsiString::ToString() const
{
    // Bytes that are not UTF-8 show as U+FFFD, as Qt's own widgets show such
    // names.
    const std::string& bytes = *this;
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

AnsiString PathOf(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

bool DirectoryExists(const AnsiString& Directory)
{
    struct stat info;
    return ::stat(Directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
