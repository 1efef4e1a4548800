// A conversion that stops for good right after the call that makes its
// temporary file, where cli_windows_tests ends it by force: the first moment
// a kill can come. It says "made" on standard output when it gets there.
//
// Usage: paused_convert.exe INPUT OUTPUT
#include <windows.h>

#include <cstdio>

#include "convert_hotlist.h"
#include "wide_text.h"
#include "windows_files.h"

void TemporaryFileMade()
{
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "made\n", 5, &written, nullptr);
    ::Sleep(INFINITE);
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputs("usage: paused_convert.exe INPUT OUTPUT\n", stderr);
        return 2;
    }
    std::string reason;
    const ConvertResult result = ConvertHotlist(Utf8FromWide(argv[1]), Utf8FromWide(argv[2]), {}, &reason);
    std::fprintf(stderr, "never stopped: %d %s\n", static_cast<int>(result), reason.c_str());
    return 1;
}
