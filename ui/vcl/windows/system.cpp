#include "vcl/system.h"

#include <windows.h>

#include "vcl/windows/paths.h"
#include "wide_text.h"

String::String(const char* utf8) : text_(WideFromUtf8(utf8))
{
}

String AnsiString::ToString() const
{
    return String(static_cast<const std::string&>(*this));
}

AnsiString PathOf(const std::wstring& name)
{
    return Utf8FromWide(name);
}

bool DirectoryExists(const AnsiString& Directory)
{
    const DWORD attributes = GetFileAttributesW(WideFromUtf8(Directory).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
