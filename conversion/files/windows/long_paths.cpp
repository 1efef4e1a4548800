#include "long_paths.h"

#include <windows.h>

namespace {

// Beside OUTPUT goes a temporary file whose name may be longer than
// OUTPUT's own; below this length both paths stay under MAX_PATH.
constexpr std::size_t kShortEnough = MAX_PATH - 20;

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::wstring SystemPathForm(const std::wstring& path)
{
    if (StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return path;
    const DWORD room = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (room == 0) return path;
    std::wstring full(room, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room) return path;
    full.resize(length);
    // A relative name counts with the folder it is relative to.
    if (full.size() < kShortEnough || StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return path;
    if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
