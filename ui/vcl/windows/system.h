#pragma once

// The Windows port of vcl/system.h; include that header, not this one.
#include <string>
#include <utility>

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

// The base of everything the form owns.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};
