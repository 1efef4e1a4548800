// What the window's tests on Windows share: checks that count failures and
// go on, and the windows of a program's GUI thread read and answered through
// their messages, as a person would answer them.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern int failures;
extern std::string currentCase;

std::string Narrow(const std::wstring& wide);
void Fail(const std::string& what);

#define CHECK(condition)                                                                                               \
    do {                                                                                                               \
        if (!(condition)) Fail(#condition " (line " + std::to_string(__LINE__) + ")");                                 \
    } while (0)

template <class T, class U>
void CheckEqual(const T& actual, const U& expected, const char* what, int line)
{
    if (actual == expected) return;
    std::ostringstream text;
    text << what << " (line " << line << ")";
    Fail(text.str());
}
#define CHECK_EQ(actual, expected) CheckEqual((actual), (expected), #actual " == " #expected, __LINE__)

// Polls until find returns something, or the time is up.
template <class Find>
auto WaitFor(Find find) -> decltype(find())
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        auto found = find();
        if (found || std::chrono::steady_clock::now() > end) return found;
        Sleep(10);
    }
}

// A window's text, as the window itself gives it (GetWindowText gives only
// the caption stored by Windows for another process's window).
std::wstring Text(HWND window);
std::wstring ClassOf(HWND window);
std::vector<HWND> Children(HWND parent);
// The visible top-level windows of a process, of a class.
std::vector<HWND> TopLevel(DWORD process, const wchar_t* windowClass);
// Waits until window's thread is back in a message loop: whatever a handler
// would show is shown by then.
void Settle(HWND window);
inline void Click(HWND button)
{
    PostMessageW(button, BM_CLICK, 0, 0);
}

// A file's bytes, read with every kind of sharing: a reader that refused to
// share deletion would collide with the handle that renames a finished page
// into place (Windows and Wine keep it open a moment after the new name
// shows), and would keep the next page from replacing this one.
std::string ReadFile(const std::wstring& path);
// Waits until the file at path has size bytes, without opening it: an open
// file could not be replaced meanwhile.
bool WaitForSize(const std::wstring& path, std::size_t size);
void WriteFile(const std::wstring& path, const std::string& bytes);

// What a message box showed.
struct Message {
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;
    bool icon = false;
    bool oneLine = false;
};

// The dialogs a program's GUI thread shows: its file dialogs and message
// boxes (class #32770).
class GuiThread {
public:
    GuiThread() = default;
    GuiThread(DWORD process, DWORD thread) : process_(process), thread_(thread) {}

    DWORD ProcessId() const { return process_; }
    HWND Focus() const;

    // The open file dialog or message box, once it shows.
    HWND WaitForDialog() const;
    bool DialogOpen() const;
    bool WaitUntilNoDialog() const;

    // Answers the file dialog that shows: the path typed into its name box
    // and OK, or Cancel.
    bool AnswerFileDialog(const std::optional<std::wstring>& path, std::wstring* offered = nullptr) const;
    // Reads the message box that shows and closes it with Escape.
    std::optional<Message> ReadMessage() const;

protected:
    void SetThread(DWORD process, DWORD thread)
    {
        process_ = process;
        thread_ = thread;
    }

private:
    DWORD process_ = 0;
    DWORD thread_ = 0;
};

// Runs the cases whose names contain only (all without it), each in an
// emptied work folder, and prints each one's outcome and a total: the
// program's exit status.
using TestCase = std::pair<const char*, std::function<void()>>;
int RunCases(const std::vector<TestCase>& cases, const std::wstring& work, const std::optional<std::string>& only);
