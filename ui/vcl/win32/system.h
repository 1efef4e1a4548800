#pragma once

#include <string>
#include <utility>
#include <vector>

// Text shown to the user, as Windows takes it (UTF-16). Built from UTF-8.
class String {
public:
    String() = default;
    String(std::wstring text) : text_(std::move(text)) {}
    String(const wchar_t* text) : text_(text) {}
    String(const char* utf8);
    String(const std::string& utf8) : String(utf8.c_str()) {}

    const wchar_t* c_str() const { return text_.c_str(); }
    const std::wstring& Wide() const { return text_; }
    bool IsEmpty() const { return text_.empty(); }

    friend bool operator==(const String&, const String&) = default;

private:
    std::wstring text_;
};

// A path string. Windows names files in UTF-16; the converter takes its
// paths as UTF-8 bytes, which hold every name that Windows can give.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}
    AnsiString(const char* bytes) : bytes_(bytes) {}

    operator const std::string&() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool IsEmpty() const { return bytes_.empty(); }

    // The text to show.
    String ToString() const { return String(bytes_); }
    // The bytes for a name Windows gave.
    static AnsiString FromWide(const std::wstring& name);

    friend bool operator==(const AnsiString&, const AnsiString&) = default;

private:
    std::string bytes_;
};

// A list of path strings.
using TStrings = std::vector<AnsiString>;

// True if path names a folder.
bool DirectoryExists(const AnsiString& Directory);
