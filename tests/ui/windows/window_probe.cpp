/*
 * Drives another process's windows from outside and keeps score of what goes wrong. RunCases
 * empties the work folder, sets currentCase and runs a case, and any Fail during it raises
 * failures, which RunCases compares before and after. The window helpers hold no state of their
 * own: TopLevel looks the windows up anew at each call, and GuiThread keeps just a process and a
 * thread id. What the other process does takes time, so most steps post a message and then poll
 * through WaitFor or Await until its effect shows.
 */
#include "window_probe.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

// Grows over the whole run and is not reset between cases: RunCases tells a failed case by the
// difference.
int failures = 0;
std::string currentCase;

std::string Narrow(const std::wstring& wide)
{
    // WideCharToMultiByte takes a length of 0 as an error, so an empty string is answered here.
    if (wide.empty()) return {};
    // The first call just measures and the second fills a string of that size. The length is
    // passed, so no terminator is counted: L"é" gives 2 bytes.
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

void Fail(const std::string& what)
{
    std::printf("FAIL %s: %s\n", currentCase.c_str(), what.c_str());
    // Flushed at once, so that the line is not lost if the program is ended during a later wait.
    std::fflush(stdout);
    ++failures;
}

std::wstring Text(HWND window)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 30000, &length);
    // WM_GETTEXT counts the terminating null in the size it is given, but not in its result. For
    // "abc" the length is 3, the buffer 4 and copied 3, so the resize below drops the null.
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 30000,
                        &copied);
    text.resize(copied);
    // A label keeps a path's names in order with marks that show nothing
    // (U+200E): the text compared is what shows.
    std::erase_if(text, [](wchar_t c) { return c == 0x200E; });
    return text;
}

std::wstring ClassOf(HWND window)
{
    // Zeroed, so a window that is already gone gives an empty class name, which matches no class
    // asked for. A name longer than 63 characters would come back cut.
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    // EnumChildWindows goes down through children of children too, so the list holds descendants
    // at every depth.
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

std::vector<HWND> TopLevel(DWORD process, const wchar_t* windowClass)
{
    struct Search {
        DWORD process;
        const wchar_t* windowClass;
        std::vector<HWND> found;
    } search{process, windowClass, {}};
    // A lambda can serve as the system's callback only without captures, so the search travels
    // through the LPARAM. Returning TRUE keeps the enumeration going to the last window.
    EnumWindows(
        [](HWND window, LPARAM data) {
            auto& s = *reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.process && IsWindowVisible(window) && ClassOf(window) == s.windowClass) {
                s.found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND ProgressWindowOf(DWORD process, HWND form)
{
    for (HWND window : TopLevel(process, L"VelvaneForm")) {
        // The progress window has the same class as the form, so the owner tells them apart. This
        // looks once and gives null if nothing shows yet: callers poll it.
        if (window != form && GetWindow(window, GW_OWNER) == form) return window;
    }
    return nullptr;
}

bool Await(const std::string& awaited, const std::function<bool()>& done, const std::function<std::string()>& seen)
{
    if (WaitFor(done)) return true;
    Fail(awaited + "; " + seen() + " after " + std::to_string(kWaitBound.count()) + " s");
    return false;
}

std::string Describe(HWND window)
{
    if (window == nullptr) return "nothing";
    return "\"" + Narrow(Text(window)) + "\"";
}

bool AwaitText(HWND window, const std::wstring& text, const std::string& what)
{
    return Await(
        what + " showing \"" + Narrow(text) + "\"", [&] { return Text(window) == text; },
        [&] { return "it shows " + Describe(window); });
}

std::vector<DWORD> ThreadsOf(DWORD process)
{
    std::vector<DWORD> threads;
    // A thread snapshot covers the whole system whatever process id is passed, hence the filter on
    // the owner below.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) threads.push_back(entry.th32ThreadID);
    }
    CloseHandle(snapshot);
    return threads;
}

bool AwaitThreadsEnded(DWORD process, const std::vector<DWORD>& before)
{
    // Shared by both lambdas: the last poll leaves here the threads that the failure's text
    // counts. With before {10, 11} and threads {10, 11, 12} now, it holds {12} and the wait goes
    // on. So before must be taken ahead of the click that starts the work.
    std::vector<DWORD> started;
    return Await(
        "the conversion's thread to end",
        [&] {
            // Without this, threads found by an earlier poll would stay listed and the wait could
            // not succeed.
            started.clear();
            for (DWORD thread : ThreadsOf(process)) {
                if (std::find(before.begin(), before.end(), thread) == before.end()) started.push_back(thread);
            }
            return started.empty();
        },
        [&] { return std::to_string(started.size()) + " thread(s) started since were still running"; });
}

std::string ReadFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The caller gets an empty string, as for an empty file; the counted failure is what tells
        // them apart.
        Fail("cannot open " + Narrow(path) + ": error " + std::to_string(GetLastError()));
        return {};
    }
    std::string bytes;
    char block[65536];
    DWORD got = 0;
    while (::ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) bytes.append(block, got);
    CloseHandle(file);
    return bytes;
}

bool WaitForSize(const std::wstring& path, std::size_t size)
{
    return WaitFor([&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // A file that is not there yet counts as not done, and polling goes on. The high half is
        // widened before the shift, as a 32-bit value cannot be shifted by 32: high 1 and low 5
        // make 4294967301.
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
               (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) == size;
    });
}

void WriteFile(const std::wstring& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the file is written out
    // and no longer held on return. Binary mode keeps "\n" from becoming "\r\n".
    std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

HWND GuiThread::Focus() const
{
    // GetFocus would see only the calling thread's own windows. Zeroed, so a failed call reads as
    // no focus. thread_ must be set first: for 0 the system reports on the foreground thread
    // instead.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    GetGUIThreadInfo(thread_, &info);
    return info.hwndFocus;
}

HWND GuiThread::FocusIn(HWND parent) const
{
    return WaitFor([&]() -> HWND {
        HWND focus = Focus();
        // The parent itself counts as well as its descendants, since a window without a focused
        // control may hold the focus itself.
        return focus != nullptr && (focus == parent || IsChild(parent, focus)) ? focus : nullptr;
    });
}

HWND GuiThread::Tab(HWND form) const
{
    HWND from = FocusIn(form);
    if (from == nullptr) {
        Fail("the focus never came back to the window; it is on " + Describe(Focus()));
        return nullptr;
    }
    // Posted to the focused control, so that the key passes through the program's message loop,
    // where dialog navigation takes place; a sent key would go straight to the control's window
    // procedure.
    PostMessageW(from, WM_KEYDOWN, VK_TAB, 1);
    // Bits 30 and 31 say that the key was down and is now released, as in a real key-up; the low 1
    // is the repeat count.
    PostMessageW(from, WM_KEYUP, VK_TAB, 1 | (1u << 30) | (1u << 31));
    if (!Await(
            "focus leaving " + Describe(from) + " after Tab", [&] { return Focus() != from; },
            [&] { return "focus stayed on " + Describe(from); })) {
        return nullptr;
    }
    return Focus();
}

HWND GuiThread::WaitForDialog() const
{
    return WaitFor([&]() -> HWND {
        auto dialogs = TopLevel(process_, L"#32770");
        return dialogs.empty() ? nullptr : dialogs.front();
    });
}

bool GuiThread::DialogOpen() const
{
    return !TopLevel(process_, L"#32770").empty();
}

bool GuiThread::WaitUntilNoDialog() const
{
    return WaitFor([&] { return !DialogOpen(); });
}

bool GuiThread::AnswerFileDialog(const std::optional<std::wstring>& path, std::wstring* offered) const
{
    // Takes any dialog of the process, message boxes included, so none may be open from an earlier
    // step.
    HWND dialog = WaitForDialog();
    if (dialog == nullptr) return false;
    // Polled, as the dialog can be found before its controls are there.
    HWND name = WaitFor([&] {
        HWND box = GetDlgItem(dialog, 0x47c); // the name box of the Explorer-style dialog
        return box != nullptr ? box : GetDlgItem(dialog, 0x480);
    });
    if (name == nullptr) return false;
    // A name box still empty after 3 seconds is accepted: offered is then empty, and the dialog is
    // answered all the same.
    if (offered != nullptr) {
        // The dialog fills its name box once it has listed its folder.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while ((*offered = Text(name)).empty() && std::chrono::steady_clock::now() < end) Sleep(10);
    }
    if (path) {
        // Sent, so the name is in the box before the OK posted next is handled, and the path need
        // not outlive the call.
        SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path->c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    } else {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    }
    return WaitUntilNoDialog();
}

std::optional<Message> GuiThread::ReadMessage(UINT closeKey, bool keypad) const
{
    HWND box = WaitForDialog();
    if (box == nullptr) return std::nullopt;
    Message message;
    message.title = Text(box);
    HWND text = GetDlgItem(box, 0xffff);
    // Returns with the box still open, as does the focus failure further down.
    if (text == nullptr) return std::nullopt;
    message.text = Text(text);
    for (HWND child : Children(box)) {
        if (!IsWindowVisible(child)) continue;
        if (ClassOf(child) == L"Button") message.buttons.push_back(Text(child));
        // The static control's type is a number in the low style bits, not a set of flags, so it
        // is masked out and compared whole.
        if (ClassOf(child) == L"Static" && (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            message.icon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
        }
    }
    // One line: the text's box is no taller than one line of its font.
    HDC context = GetDC(text);
    const HGDIOBJ previous = SelectObject(context, reinterpret_cast<HFONT>(SendMessageW(text, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(context, &metrics);
    SelectObject(context, previous);
    ReleaseDC(text, context);
    RECT place;
    GetClientRect(text, &place);
    // A client rectangle starts at 0, so bottom is the height. With a font 16 high, one line gives
    // 16, below 32; two lines give 32 and fail the test.
    message.oneLine = place.bottom < 2 * metrics.tmHeight;
    // The key closes it, pressed once the box has the focus.
    HWND focus = FocusIn(box);
    if (focus == nullptr) {
        Fail("the message box \"" + Narrow(message.text) + "\" never took the focus; it is on " + Describe(Focus()));
        return message;
    }
    const LPARAM extended = keypad ? 1 << 24 : 0; // keypad Enter is Return's extended key
    PostMessageW(focus, WM_KEYDOWN, closeKey, 1 | extended);
    // A button's Space clicks when released.
    if (closeKey == VK_SPACE) PostMessageW(focus, WM_KEYUP, closeKey, 1 | extended | (1u << 30) | (1u << 31));
    // Waits until the process has no dialog at all, so a second message box left open also makes
    // this fail.
    Await(
        "a key closing the message box \"" + Narrow(message.text) + "\"", [&] { return !DialogOpen(); },
        [&] { return "it was still open"; });
    return message;
}

void GuiThread::CheckNothingElseShown(HWND button) const
{
    // Posted, as a sent click would not return while the handler is showing its box, and nothing
    // could then read it.
    Click(button);
    HWND box = WaitForDialog();
    if (box == nullptr) {
        Fail("the credits never showed");
        return;
    }
    // Counted before ReadMessage, which closes the box it reads.
    const std::size_t open = TopLevel(process_, L"#32770").size();
    const std::optional<Message> message = ReadMessage();
    if (open != 1 || !message || message->text.rfind(L"Velvane ", 0) != 0) {
        Fail("a message box other than the credits showed: " + (message ? Narrow(message->text) : std::string("?")) +
             " (" + std::to_string(open) + " open)");
    }
    if (DialogOpen()) {
        Fail("a message box was left open after the credits");
        // Closes what is left, so that a later wait for a dialog does not pick up a stale one.
        for (HWND dialog : TopLevel(process_, L"#32770")) PostMessageW(dialog, WM_CLOSE, 0, 0);
    }
}

namespace {

// What is in folder, by the system's own calls on the \\?\ form of its
// full path: the C++ library's cannot list a folder past 260 characters,
// which cases make on purpose.
void EmptyFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            // A link to a folder goes, not what it links to.
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) EmptyFolder(path);
            // Removes only an empty folder, so its contents have to go first.
            RemoveDirectoryW(path.c_str());
        } else {
            // DeleteFileW refuses a read-only file, so the attribute is cleared first.
            SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileW(path.c_str());
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void ClearWork(const std::wstring& work)
{
    EmptyFolder(L"\\\\?\\" + std::filesystem::absolute(std::filesystem::path(work)).wstring());
}

} // namespace

int RunCases(const std::vector<TestCase>& cases, const std::wstring& work, const std::optional<std::string>& only)
{
    int failed = 0;
    for (const auto& [name, run] : cases) {
        // A case runs if its whole name occurs within only, so one argument can name several
        // cases, while a mere part of a name selects none.
        if (only && only->find(name) == std::string::npos) continue;
        ClearWork(work);
        currentCase = name;
        const int before = failures;
        run();
        std::printf("%s %s\n", failures == before ? "ok  " : "FAILED", name);
        std::fflush(stdout);
        // Counts cases, not checks: three failed checks in one case add 1.
        if (failures != before) ++failed;
    }
    ClearWork(work);
    // The second number is the full list, cases skipped by only included.
    std::printf("%d of %zu cases failed\n", failed, cases.size());
    return failed == 0 ? 0 : 1;
}
