// What a conversion on Windows keeps for the whole process: the temporary
// files that the console's control handler removes, and the handler.
#include "windows_files.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <vector>

namespace {

std::mutex temporaryLock;
std::vector<std::wstring> temporaryFiles;

// Removes the temporary files, then ends the process at once with the status
// of a process ended by Ctrl-C, as Windows' own handler would (Wine's ends
// it with 0). The temporary file still open goes as its handle is closed.
BOOL WINAPI RemoveTemporaryFilesOnControl(DWORD)
{
    std::lock_guard lock(temporaryLock);
    for (const std::wstring& path : temporaryFiles) ::DeleteFileW(path.c_str());
    temporaryFiles.clear();
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
    return TRUE;
}

} // namespace

std::mutex& TemporaryFilesLock()
{
    return temporaryLock;
}

void RememberTemporaryFile(const std::wstring& path)
{
    temporaryFiles.push_back(path);
}

void ForgetTemporaryFile(const std::wstring& path)
{
    for (auto it = temporaryFiles.begin(); it != temporaryFiles.end(); ++it)
        if (*it == path) {
            temporaryFiles.erase(it);
            return;
        }
}

void PrepareProcess()
{
    // The page's bytes pass unchanged through the standard streams, which
    // the C runtime would otherwise write in text mode (LF as CR LF).
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // No message box for a drive without a disk; the call fails instead.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // Ctrl-C, Ctrl-Break and closing the console remove the temporary file.
    ::SetConsoleCtrlHandler(RemoveTemporaryFilesOnControl, TRUE);
}
