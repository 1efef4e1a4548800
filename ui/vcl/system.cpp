#include "system.h"

#include <QFile>

QString AnsiString::ToQString() const
{
    return QFile::decodeName(QByteArray(bytes_.data(), static_cast<qsizetype>(bytes_.size())));
}

AnsiString AnsiString::FromQString(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}
