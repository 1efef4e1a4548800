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

// How long any one wait may take: far more than a loaded machine needs, so
// that only a wait for something that never comes runs into it.
constexpr std::chrono::seconds kWaitBound{30};

// Polls until find returns something, or the time is up.
template <class Find>
auto WaitFor(Find find) -> decltype(find())
{
    const auto end = std::chrono::steady_clock::now() + kWaitBound;
    for (;;) {
        auto found = find();
        if (found || std::chrono::steady_clock::now() > end) return found;
        Sleep(10);
    }
}

// Waits until done() holds; if it never does, fails with what was awaited
// and what seen() shows at the end, e.g. "focus on Convert after Tab from
// Output File; focus stayed on Output File after 30 s".
bool Await(const std::string& awaited, const std::function<bool()>& done, const std::function<std::string()>& seen);

// A window's text, as the window itself gives it (GetWindowText gives only
// the caption stored by Windows for another process's window), without the
// marks that keep a path's names in order.
std::wstring Text(HWND window);
std::wstring ClassOf(HWND window);
std::vector<HWND> Children(HWND parent);
// The visible top-level windows of a process, of a class.
std::vector<HWND> TopLevel(DWORD process, const wchar_t* windowClass);
// The progress window over form, once it shows: the form's other form.
HWND ProgressWindowOf(DWORD process, HWND form);
inline void Click(HWND button)
{
    PostMessageW(button, BM_CLICK, 0, 0);
}
// Waits until window shows text; fails saying what it shows instead.
bool AwaitText(HWND window, const std::wstring& text, const std::string& what);
// A window's name in a failure's text: its text in quotes, or "nothing".
std::string Describe(HWND window);

// The threads a process has now. A conversion runs on a thread of its own,
// which ends once the window has been told that the work is done: waiting
// for the threads started since before to end waits for the conversion.
std::vector<DWORD> ThreadsOf(DWORD process);
bool AwaitThreadsEnded(DWORD process, const std::vector<DWORD>& before);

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
    // The focus once it is on a child of parent: a key posted before then
    // would go to a window that is going away, or to none.
    HWND FocusIn(HWND parent) const;
    // Presses Tab on form's control with the focus and waits for the focus
    // to leave it, so that no Tab is pressed twice: the new focus, or null
    // after a failure.
    HWND Tab(HWND form) const;

    // The open file dialog or message box, once it shows.
    HWND WaitForDialog() const;
    bool DialogOpen() const;
    bool WaitUntilNoDialog() const;

    // Answers the file dialog that shows: the path typed into its name box
    // and OK, or Cancel.
    bool AnswerFileDialog(const std::optional<std::wstring>& path, std::wstring* offered = nullptr) const;
    // Reads the message box that shows and closes it with closeKey
    // (keypad: the keypad's key of that name).
    std::optional<Message> ReadMessage(UINT closeKey = VK_ESCAPE, bool keypad = false) const;
    // Shows the credits with button and checks that theirs is the only
    // message box: posted after a handler has ended, the click is taken
    // once the thread is back in a message loop, so any message the
    // handler showed is open by then.
    void CheckNothingElseShown(HWND button) const;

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
