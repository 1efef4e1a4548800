/*
 * Converts between Windows' UTF-16 and the program's UTF-8 for the arguments and standard error,
 * and stops the C runtime translating line ends on the three standard streams.
 */
#include "windows_console.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include "wide_text.h"

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> utf8;
    // A failed split gives null, which skips the loop and leaves the list to the fallback below,
    // so callers always find a first element.
    for (int i = 0; arguments != nullptr && i < count; ++i) utf8.push_back(Utf8FromWide(arguments[i]));
    if (arguments != nullptr) ::LocalFree(arguments);
    if (utf8.empty()) utf8.push_back("velvane-convert");
    return utf8;
}

void MakeStandardStreamsBinary()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

void WriteStandardError(const std::string& text)
{
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return;
    DWORD mode = 0;
    // This call succeeds only on a console, so its failure selects the plain byte path; the mode
    // itself is not used.
    if (::GetConsoleMode(handle, &mode)) {
        const std::wstring wide = WideFromUtf8(text);
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    DWORD written = 0;
    ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
