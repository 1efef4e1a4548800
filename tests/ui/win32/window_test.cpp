// The window's tests on Windows (run under Wine): velvane.exe is started as
// a user would start it, and driven from this process through its windows'
// messages, the way the Qt suites drive the Qt window: clicks, keys, file
// dialogs answered, message boxes read back and closed with Escape.
//
// Usage: window_test.exe VELVANE.EXE WORK_FOLDER FIFO [CASE]
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "page_text.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = std::chrono::seconds(30);

std::wstring program;
std::wstring work;
std::wstring fifo; // a FIFO outside work, and FIFO + "2", for an input that comes slowly
int failures = 0;
std::string currentCase;

std::string Narrow(const std::wstring& wide)
{
    if (wide.empty()) return {};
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
    std::fflush(stdout);
    ++failures;
}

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

// Polls until found returns something, or the time is up.
template <class Find>
auto WaitFor(Find find) -> decltype(find())
{
    const auto end = Clock::now() + kTimeout;
    for (;;) {
        auto found = find();
        if (found || Clock::now() > end) return found;
        Sleep(10);
    }
}

// A window's text, as the window itself gives it (GetWindowText gives only
// the caption stored by Windows for another process's window).
std::wstring Text(HWND window)
{
    DWORD_PTR length = 0;
    SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 5000,
                        &copied);
    text.resize(copied);
    return text;
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> children;
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM list) {
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&children));
    return children;
}

// The visible top-level windows of a process, of a class.
std::vector<HWND> TopLevel(DWORD process, const wchar_t* windowClass)
{
    struct Search {
        DWORD process;
        const wchar_t* windowClass;
        std::vector<HWND> found;
    } search{process, windowClass, {}};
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

// A file's bytes, read with every kind of sharing: a reader that refused to
// share deletion would collide with the handle that renames a finished page
// into place (Windows and Wine keep it open a moment after the new name
// shows), and would keep the next page from replacing this one.
std::string ReadFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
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

// Waits until the file at path has size bytes, without opening it: an open
// file could not be replaced meanwhile.
bool WaitForSize(const std::wstring& path, std::size_t size)
{
    return WaitFor([&] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
               (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow) == size;
    });
}

void WriteFile(const std::wstring& path, const std::string& bytes)
{
    std::ofstream(std::filesystem::path(path), std::ios::binary) << bytes;
}

RECT ClientPlace(HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// What a message box showed.
struct Message {
    std::wstring title;
    std::wstring text;
    std::vector<std::wstring> buttons;
    bool icon = false;
    bool oneLine = false;
};

// The window under test: one run of velvane.exe.
class Velvane {
public:
    Velvane()
    {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        std::wstring commandLine = L"\"" + program + L"\"";
        // Under a loaded Wine, starting a program has failed once in a while
        // (seen once in many runs); a few tries tell that from a program that
        // cannot start.
        DWORD error = 0;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, work.c_str(),
                               &startup, &process_)) {
                break;
            }
            error = GetLastError();
            std::printf("starting %s failed with error %lu\n", Narrow(program).c_str(), error);
            Sleep(500);
        }
        if (process_.hProcess == nullptr) {
            Fail("cannot start " + Narrow(program) + ": error " + std::to_string(error));
            return;
        }
        form_ = WaitFor([&]() -> HWND {
            auto forms = TopLevel(process_.dwProcessId, L"VelvaneForm");
            return forms.empty() ? nullptr : forms.front();
        });
        if (form_ == nullptr) {
            Fail("the window did not show");
            return;
        }
        for (HWND child : Children(form_)) {
            const std::wstring text = Text(child);
            if (ClassOf(child) == L"Static") {
                (ClientPlace(child).top < Scale(30) ? inputLabel_ : outputLabel_) = child;
            } else {
                buttons_.push_back(child);
            }
        }
    }
    Velvane(const Velvane&) = delete;
    Velvane& operator=(const Velvane&) = delete;
    ~Velvane()
    {
        if (process_.hProcess == nullptr) return;
        if (IsWindow(form_)) PostMessageW(form_, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process_.hProcess, 20000) != WAIT_OBJECT_0) {
            Fail("the window did not end when closed");
            TerminateProcess(process_.hProcess, 1);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
    }

    HWND Form() const { return form_; }
    HANDLE Process() const { return process_.hProcess; }
    int Scale(int pixels) const { return MulDiv(pixels, static_cast<int>(GetDpiForWindow(form_)), 96); }
    HWND Button(const wchar_t* caption) const
    {
        for (HWND button : buttons_) {
            if (Text(button) == caption) return button;
        }
        Fail("no button " + Narrow(caption));
        return nullptr;
    }
    HWND InputLabel() const { return inputLabel_; }
    HWND OutputLabel() const { return outputLabel_; }
    HWND Focus() const
    {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(process_.dwThreadId, &info);
        return info.hwndFocus;
    }

    // Waits until the window's thread is back in a message loop: whatever a
    // handler would show is shown by then.
    void Settle() const
    {
        DWORD_PTR ignored;
        SendMessageTimeoutW(form_, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &ignored);
    }
    void Click(HWND button) const { PostMessageW(button, BM_CLICK, 0, 0); }
    void Key(UINT key) const
    {
        // To the control with the focus, once one has it again after a
        // dialog closed.
        HWND focus = WaitFor([&] { return Focus(); });
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, 1 | (1u << 30) | (1u << 31));
    }

    // The open file dialog or message box, once it shows.
    HWND WaitForDialog() const
    {
        return WaitFor([&]() -> HWND {
            auto dialogs = TopLevel(process_.dwProcessId, L"#32770");
            return dialogs.empty() ? nullptr : dialogs.front();
        });
    }
    bool DialogOpen() const { return !TopLevel(process_.dwProcessId, L"#32770").empty(); }
    bool WaitUntilNoDialog() const
    {
        return WaitFor([&] { return !DialogOpen(); });
    }

    // Answers the file dialog that shows: the path typed into its name box
    // and OK, or Cancel.
    bool AnswerFileDialog(const std::optional<std::wstring>& path, std::wstring* offered = nullptr) const
    {
        HWND dialog = WaitForDialog();
        if (dialog == nullptr) return false;
        HWND name = WaitFor([&] {
            HWND box = GetDlgItem(dialog, 0x47c); // the name box of the Explorer-style dialog
            return box != nullptr ? box : GetDlgItem(dialog, 0x480);
        });
        if (name == nullptr) return false;
        if (offered != nullptr) {
            // The dialog fills its name box once it has listed its folder.
            const auto end = Clock::now() + std::chrono::seconds(3);
            while ((*offered = Text(name)).empty() && Clock::now() < end) Sleep(10);
        }
        if (path) {
            SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path->c_str()));
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        } else {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        }
        return WaitUntilNoDialog();
    }

    // Reads the message box that shows and closes it with Escape.
    std::optional<Message> ReadMessage() const
    {
        HWND box = WaitForDialog();
        if (box == nullptr) return std::nullopt;
        Message message;
        message.title = Text(box);
        HWND text = GetDlgItem(box, 0xffff);
        if (text == nullptr) return std::nullopt;
        message.text = Text(text);
        for (HWND child : Children(box)) {
            if (!IsWindowVisible(child)) continue;
            if (ClassOf(child) == L"Button") message.buttons.push_back(Text(child));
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
        message.oneLine = place.bottom < 2 * metrics.tmHeight;
        // Escape closes it.
        PostMessageW(Focus(), WM_KEYDOWN, VK_ESCAPE, 1);
        if (!WaitUntilNoDialog()) Fail("Escape did not close the message box");
        return message;
    }

    std::wstring Title() const { return L"velvane"; }

private:
    PROCESS_INFORMATION process_{};
    HWND form_ = nullptr;
    std::vector<HWND> buttons_;
    HWND inputLabel_ = nullptr;
    HWND outputLabel_ = nullptr;
};

const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n";
const std::string kPage =
    page::Page(page::Folder("News") + page::Link("http://paper.example/", "Paper") + page::kListEnd);

std::wstring File(const wchar_t* name)
{
    return work + L"\\" + name;
}

void CheckMessage(const Velvane& window, const wchar_t* expected)
{
    const std::optional<Message> message = window.ReadMessage();
    if (!message) {
        Fail("no message box showed");
        return;
    }
    CHECK(message->text == expected);
    CHECK(message->title == window.Title());
    CHECK(message->buttons == std::vector<std::wstring>{L"OK"});
    CHECK(!message->icon);
    CHECK(message->oneLine);
}

void StartsWithItsStoredLayout()
{
    Velvane window;
    if (window.Form() == nullptr) return;
    CHECK(Text(window.Form()) == L"Velvane");
    RECT client;
    GetClientRect(window.Form(), &client);
    CHECK_EQ(client.right, window.Scale(519));
    CHECK_EQ(client.bottom, window.Scale(107));
    struct Expected {
        const wchar_t* caption;
        RECT place;
    };
    for (const Expected& expected : {Expected{L"Input File", {8, 8, 83, 33}}, Expected{L"Output File", {8, 40, 83, 65}},
                                     Expected{L"Convert", {160, 80, 361, 105}}, Expected{L"(C)", {480, 80, 515, 105}}}) {
        const RECT place = ClientPlace(window.Button(expected.caption));
        CHECK_EQ(place.left, window.Scale(expected.place.left));
        CHECK_EQ(place.top, window.Scale(expected.place.top));
        CHECK_EQ(place.right, window.Scale(expected.place.right));
        CHECK_EQ(place.bottom, window.Scale(expected.place.bottom));
    }
    for (HWND label : {window.InputLabel(), window.OutputLabel()}) {
        CHECK(Text(label) == L"---");
        CHECK((GetWindowLongW(label, GWL_STYLE) & WS_TABSTOP) == 0);
        CHECK((GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) != 0);
    }
    CHECK_EQ(ClientPlace(window.InputLabel()).left, window.Scale(96));
    CHECK_EQ(ClientPlace(window.InputLabel()).top, window.Scale(16));
    CHECK_EQ(ClientPlace(window.OutputLabel()).top, window.Scale(48));
    // Everything fits: no scroll bars.
    CHECK((GetWindowLongW(window.Form(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) == 0);
}

bool FocusReaches(const Velvane& window, HWND expected)
{
    return WaitFor([&] { return window.Focus() == expected; });
}

// Moves the focus as Tab would, from wherever it is.
void SetFocusTo(const Velvane& window, HWND button)
{
    for (int presses = 0; presses < 4 && window.Focus() != button; ++presses) {
        window.Key(VK_TAB);
        window.Settle();
    }
    if (!FocusReaches(window, button)) Fail("the focus did not reach " + Narrow(Text(button)));
}

void FocusStartsOnInputFileAndTabsThroughTheButtons()
{
    Velvane window;
    if (window.Form() == nullptr) return;
    CHECK(FocusReaches(window, window.Button(L"Input File")));
    for (const wchar_t* next : {L"Output File", L"Convert", L"(C)", L"Input File"}) {
        window.Key(VK_TAB);
        CHECK(FocusReaches(window, window.Button(next)));
    }
}

// Return and Space press the button with the focus.
void KeysPressTheFocusedButton()
{
    struct Case {
        const wchar_t* button;
        UINT key;
        bool fileDialog;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"Input File", VK_RETURN, true, nullptr},
        {L"Output File", VK_SPACE, true, nullptr},
        {L"Convert", VK_RETURN, false, L"Can not open input file"},
        {L"(C)", VK_SPACE, false, nullptr},
    };
    Velvane window;
    if (window.Form() == nullptr) return;
    for (const Case& c : cases) {
        currentCase = "KeysPressTheFocusedButton " + Narrow(c.button);
        SetFocusTo(window, window.Button(c.button));
        window.Key(c.key);
        if (c.fileDialog) {
            CHECK(window.AnswerFileDialog(std::nullopt));
        } else {
            const std::optional<Message> message = window.ReadMessage();
            CHECK(message.has_value());
            if (message && c.message != nullptr) CHECK(message->text == c.message);
            if (message && c.message == nullptr) CHECK(message->text.rfind(L"Velvane ", 0) == 0);
        }
        window.Settle();
        CHECK(!window.DialogOpen());
    }
}

void ConvertRightAfterStartSaysInputCannotOpen()
{
    Velvane window;
    if (window.Form() == nullptr) return;
    window.Click(window.Button(L"Convert"));
    CheckMessage(window, L"Can not open input file");
    CHECK(std::filesystem::is_empty(std::filesystem::path(work)));
}

void OnlyInputChosenSaysOutputCannotOpen()
{
    WriteFile(File(L"in.hotlist"), kHotlist);
    Velvane window;
    if (window.Form() == nullptr) return;
    window.Click(window.Button(L"Input File"));
    CHECK(window.AnswerFileDialog(File(L"in.hotlist")));
    window.Settle();
    CHECK(Text(window.InputLabel()) == File(L"in.hotlist"));
    window.Click(window.Button(L"Convert"));
    CheckMessage(window, L"Can not open output file");
    CHECK(Text(window.InputLabel()) == File(L"in.hotlist"));
    CHECK(Text(window.OutputLabel()) == L"---");
}

// The page's bytes are the converter's; a second run replaces the first
// page without a question, and neither shows anything.
void ConvertingWritesThePageAndShowsNothing()
{
    WriteFile(File(L"in.hotlist"), kHotlist);
    WriteFile(File(L"out.html"), "an older page");
    Velvane window;
    if (window.Form() == nullptr) return;
    window.Click(window.Button(L"Input File"));
    CHECK(window.AnswerFileDialog(File(L"in.hotlist")));
    window.Click(window.Button(L"Output File"));
    CHECK(window.AnswerFileDialog(File(L"out.html")));
    window.Settle();
    CHECK(Text(window.OutputLabel()) == File(L"out.html"));
    window.Click(window.Button(L"Convert"));
    CHECK(WaitForSize(File(L"out.html"), kPage.size()));
    CHECK(ReadFile(File(L"out.html")) == kPage);
    window.Settle();
    CHECK(!window.DialogOpen());

    WriteFile(File(L"in.hotlist"), "#URL\n\tNAME=Only\n\tURL=http://only.example/\n");
    window.Click(window.Button(L"Convert"));
    const std::string second = page::Page(page::Link("http://only.example/", "Only"));
    CHECK(WaitForSize(File(L"out.html"), second.size()));
    CHECK(ReadFile(File(L"out.html")) == second);
    window.Settle();
    CHECK(!window.DialogOpen());
}

// Cancelling keeps the path and the label; the dialog offers the last name
// again; a typed name of a file that does not exist is taken.
void DialogsKeepAndOfferTheLastName()
{
    WriteFile(File(L"in.hotlist"), kHotlist);
    Velvane window;
    if (window.Form() == nullptr) return;
    window.Click(window.Button(L"Input File"));
    CHECK(window.AnswerFileDialog(File(L"in.hotlist")));
    window.Click(window.Button(L"Input File"));
    std::wstring offered;
    CHECK(window.AnswerFileDialog(std::nullopt, &offered));
    CHECK(offered.find(L"in.hotlist") != std::wstring::npos);
    window.Settle();
    CHECK(Text(window.InputLabel()) == File(L"in.hotlist"));

    window.Click(window.Button(L"Input File"));
    CHECK(window.AnswerFileDialog(File(L"not yet there.hotlist")));
    window.Settle();
    CHECK(Text(window.InputLabel()) == File(L"not yet there.hotlist"));
    CHECK(!window.DialogOpen()); // taken without a question
}

// A path shows as it is, "&" too; a long one widens its label past the
// window, which keeps its size and shows a scroll bar.
void LabelsShowThePathAsItIs()
{
    const std::wstring ampersand = File(L"a&b.hotlist");
    const std::wstring longName = File((std::wstring(150, L'x') + L".hotlist").c_str());
    Velvane window;
    if (window.Form() == nullptr) return;
    RECT before;
    GetWindowRect(window.Form(), &before);
    window.Click(window.Button(L"Input File"));
    CHECK(window.AnswerFileDialog(ampersand));
    window.Settle();
    CHECK(Text(window.InputLabel()) == ampersand);
    window.Click(window.Button(L"Output File"));
    CHECK(window.AnswerFileDialog(longName));
    window.Settle();
    CHECK(Text(window.OutputLabel()) == longName);
    RECT client;
    GetClientRect(window.Form(), &client);
    CHECK(ClientPlace(window.OutputLabel()).right > client.right);
    CHECK((GetWindowLongW(window.Form(), GWL_STYLE) & WS_HSCROLL) != 0);
    RECT after;
    GetWindowRect(window.Form(), &after);
    CHECK_EQ(after.right - after.left, before.right - before.left);
}

// An input that is slow to come (a FIFO fed from here) brings up the
// progress window after half a second; Cancel, or closing the window,
// stops the conversion and leaves the output as it was.
void SlowConversionCancels(bool byClosing)
{
    // A FIFO of each case's own: nothing one case left in its FIFO reaches the other.
    const std::wstring input = byClosing ? fifo + L"2" : fifo;
    WriteFile(File(L"out.html"), "an older page");
    {
        Velvane window;
        if (window.Form() == nullptr) return;
        window.Click(window.Button(L"Input File"));
        CHECK(window.AnswerFileDialog(input));
        window.Click(window.Button(L"Output File"));
        CHECK(window.AnswerFileDialog(File(L"out.html")));
        window.Settle();
        // Under Wine, opening a FIFO never waits for its other end, and a
        // read finds the end of the input while no writer holds it open: the
        // writing end is held from before the conversion starts, read and
        // write, which opens at once, so that the conversion waits for data.
        const HANDLE feed = CreateFileW(input.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (feed == INVALID_HANDLE_VALUE) {
            Fail("cannot open the FIFO: error " + std::to_string(GetLastError()));
            return;
        }
        window.Click(window.Button(L"Convert"));
        const auto clicked = Clock::now();
        const std::string records = "#URL\n\tNAME=Slow\n\tURL=http://slow.example/\n";
        DWORD written = 0;
        ::WriteFile(feed, records.data(), static_cast<DWORD>(records.size()), &written, nullptr);
        HWND progress = WaitFor([&]() -> HWND {
            auto found = TopLevel(GetProcessId(window.Process()), L"VelvaneProgress");
            return found.empty() ? nullptr : found.front();
        });
        CHECK(progress != nullptr);
        CHECK(Clock::now() - clicked >= std::chrono::milliseconds(450));
        if (progress == nullptr) return;
        CHECK(Text(progress) == window.Title());
        HWND cancel = nullptr;
        HWND text = nullptr;
        for (HWND child : Children(progress)) {
            if (Text(child) == L"Cancel") cancel = child;
            if (ClassOf(child) == L"Static") text = child;
        }
        CHECK(cancel != nullptr);
        CHECK(WaitFor([&] { return Text(text).starts_with(L"Converting: "); }));
        // Clicks on the window meanwhile do nothing, now or later.
        window.Click(window.Button(L"(C)"));
        if (byClosing) {
            // Sent, not posted: the window has taken it before the input goes on.
            DWORD_PTR ignored;
            SendMessageTimeoutW(window.Form(), WM_CLOSE, 0, 0, SMTO_NORMAL, 20000, &ignored);
        } else {
            window.Click(cancel);
            CHECK(WaitFor([&] { return Text(text) == L"Cancelling"; }));
        }
        // The conversion stops once the block it waits for comes.
        ::WriteFile(feed, records.data(), static_cast<DWORD>(records.size()), &written, nullptr);
        CloseHandle(feed);
        CHECK(WaitFor([&] { return !IsWindow(progress); }));
        if (byClosing) {
            CHECK(WaitForSingleObject(window.Process(), 20000) == WAIT_OBJECT_0);
            DWORD code = 1;
            GetExitCodeProcess(window.Process(), &code);
            CHECK_EQ(code, 0u);
        } else {
            window.Settle();
            CHECK(!window.DialogOpen());
        }
    }
    CHECK(ReadFile(File(L"out.html")) == "an older page");
}

void ClearWork()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(work), ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: window_test VELVANE.EXE WORK_FOLDER FIFO [CASE]\n");
        return 2;
    }
    program = argv[1];
    work = argv[2];
    fifo = argv[3];
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"StartsWithItsStoredLayout", StartsWithItsStoredLayout},
        {"FocusStartsOnInputFileAndTabsThroughTheButtons", FocusStartsOnInputFileAndTabsThroughTheButtons},
        {"KeysPressTheFocusedButton", KeysPressTheFocusedButton},
        {"ConvertRightAfterStartSaysInputCannotOpen", ConvertRightAfterStartSaysInputCannotOpen},
        {"OnlyInputChosenSaysOutputCannotOpen", OnlyInputChosenSaysOutputCannotOpen},
        {"ConvertingWritesThePageAndShowsNothing", ConvertingWritesThePageAndShowsNothing},
        {"DialogsKeepAndOfferTheLastName", DialogsKeepAndOfferTheLastName},
        {"LabelsShowThePathAsItIs", LabelsShowThePathAsItIs},
        {"CancelStopsTheConversion", [] { SlowConversionCancels(false); }},
        {"ClosingCancelsTheConversion", [] { SlowConversionCancels(true); }},
    };
    int failed = 0;
    for (const auto& [name, run] : cases) {
        if (argc == 5 && Narrow(argv[4]).find(name) == std::string::npos) continue;
        ClearWork();
        currentCase = name;
        const int before = failures;
        run();
        std::printf("%s %s\n", failures == before ? "ok  " : "FAILED", name);
        std::fflush(stdout);
        if (failures != before) ++failed;
    }
    ClearWork();
    std::printf("%d of %zu cases failed\n", failed, std::size(cases));
    return failed == 0 ? 0 : 1;
}
