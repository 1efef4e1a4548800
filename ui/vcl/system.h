#pragma once

// The toolkit layer: the classes the window is written with, the same on
// every port. Each unit's header of vcl/ includes its port's header first,
// picked at build time from qt/ (Qt 6 Widgets) or windows/, then declares
// what every port shares and checks the port's classes. What a port has to
// provide is listed in port.h.
//
// This unit: the text shown to the user (String, the port's own), the base
// of every component (TObject, the port's own), path strings and events.
#include "vcl/port.h"
#include VCL_PORT_HEADER(system)

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A path string: the bytes that the file system takes (UTF-8 on Windows,
// which holds every name that Windows gives). An empty one names no file.
class AnsiString {
public:
    AnsiString() = default;
    AnsiString(std::string bytes) : bytes_(std::move(bytes)) {}
    AnsiString(const char* bytes) : bytes_(bytes) {}

    // Converters and the file system take the bytes as they are.
    operator const std::string&() const { return bytes_; }
    const char* c_str() const { return bytes_.c_str(); }
    bool IsEmpty() const { return bytes_.empty(); }

    // The text to show (the port's: how it shows bytes that are not UTF-8).
    String ToString() const;

    friend bool operator==(const AnsiString&, const AnsiString&) = default;

private:
    std::string bytes_;
};

// A list of path strings.
using TStrings = std::vector<AnsiString>;

// An event: the handler a component calls, with itself as Sender.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// True if Directory names a folder (following links). The port's.
bool DirectoryExists(const AnsiString& Directory);

static_assert(vcl::StringPort<String>);
