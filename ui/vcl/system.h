#pragma once

// The toolkit layer has two back ends, chosen at build time: Qt 6 Widgets
// (below) and Win32 (win32/), behind the same names.
#ifdef VELVANE_VCL_WIN32
#include "win32/system.h"
#else

#include <string>
#include <utility>
#include <vector>

#include <QString>

// Text shown to the user.
using String = QString;

// A path string: the bytes that the file system takes, unchanged. An empty
// one names no file.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}
    AnsiString(const char* bytes) : bytes_(bytes) {}

    // Converters and the file system take the bytes as they are.
    operator const std::string&() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool IsEmpty() const { return bytes_.empty(); }

    // The text to show. Bytes that are not UTF-8 show as U+FFFD, as Qt's own
    // widgets show such names.
    String ToString() const;
    // The bytes for a name that Qt holds as text.
    static AnsiString FromQString(const QString& text);

    friend bool operator==(const AnsiString&, const AnsiString&) = default;

private:
    std::string bytes_;
};

// A list of path strings.
using TStrings = std::vector<AnsiString>;

// True if path names a folder (following links).
bool DirectoryExists(const AnsiString& Directory);

#endif
