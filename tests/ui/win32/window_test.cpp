// The window's tests on Windows (run under Wine): velvane.exe is started as
// a user would start it, and driven from this process through its windows'
// messages, the way the Qt suites drive the Qt window: clicks, keys, file
// dialogs answered, message boxes read back and closed with Escape.
//
// Usage: window_test.exe VELVANE.EXE WORK_FOLDER FIFO [CASE]
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "page_text.h"
#include "window_probe.h"
#include "window_scenarios.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring program;
std::wstring work;
std::wstring fifo; // a FIFO outside work, and FIFO + "2", for an input that comes slowly

RECT ClientPlace(HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// The window under test: one run of velvane.exe.
class Velvane : public GuiThread {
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
        SetThread(process_.dwProcessId, process_.dwThreadId);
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
        if (WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) {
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
    // Both files chosen through their dialogs, each label then showing its path.
    void Choose(const std::wstring& input, const std::wstring& output) const
    {
        Click(Button(L"Input File"));
        CHECK(AnswerFileDialog(input));
        CHECK(AwaitText(inputLabel_, input, "the input's label"));
        Click(Button(L"Output File"));
        CHECK(AnswerFileDialog(output));
        CHECK(AwaitText(outputLabel_, output, "the output's label"));
    }
    void Click(HWND button) const { ::Click(button); }
    // A key pressed on the control with the focus, once the window has it
    // again after a dialog closed.
    void Key(UINT key, bool keypad = false) const
    {
        HWND focus = FocusIn(form_);
        if (focus == nullptr) {
            Fail("the focus never came back to the window; it is on " + Describe(Focus()));
            return;
        }
        const LPARAM extended = keypad ? 1 << 24 : 0; // keypad Enter is Return's extended key
        PostMessageW(focus, WM_KEYDOWN, key, 1 | extended);
        PostMessageW(focus, WM_KEYUP, key, 1 | extended | (1u << 30) | (1u << 31));
    }
    // The credits, and no other message, show when asked for now.
    void CheckNothingElseShown() const { GuiThread::CheckNothingElseShown(Button(L"(C)")); }
    // Waits until the conversion a click on Convert started has ended.
    std::vector<DWORD> Threads() const { return ThreadsOf(process_.dwProcessId); }
    bool AwaitConversionEnd(const std::vector<DWORD>& before) const
    {
        return AwaitThreadsEnded(process_.dwProcessId, before);
    }
    std::wstring Title() const { return L"velvane"; }

private:
    PROCESS_INFORMATION process_{};
    HWND form_ = nullptr;
    std::vector<HWND> buttons_;
    HWND inputLabel_ = nullptr;
    HWND outputLabel_ = nullptr;
};

std::wstring File(const wchar_t* name)
{
    return work + L"\\" + name;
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

bool FocusReaches(const Velvane& window, HWND expected, const std::string& when)
{
    return Await(
        "focus on " + Describe(expected) + when, [&] { return window.Focus() == expected; },
        [&] { return "focus stayed on " + Describe(window.Focus()); });
}

// Moves the focus as Tab would, from wherever it is.
void SetFocusTo(const Velvane& window, HWND button)
{
    for (int presses = 0; presses < 4; ++presses) {
        if (window.FocusIn(window.Form()) == button) return;
        if (window.Tab(window.Form()) == nullptr) return;
    }
    FocusReaches(window, button, " after four Tabs");
}

// The shared scenarios' driver for velvane.exe, driven from this process:
// each action is posted to the window, and what it opens is answered or
// read as it shows.
class Win32Driver : public scenario::WindowDriver {
public:
    explicit Win32Driver(const Velvane& window) : window_(window) {}

    std::string File(const std::string& name) const override { return Narrow(work) + "\\" + name; }
    void WriteFile(const std::string& path, const std::string& bytes) override { ::WriteFile(Wide(path), bytes); }
    void RemoveFile(const std::string& path) override { std::filesystem::remove(std::filesystem::path(Wide(path))); }
    bool FileHolds(const std::string& path, const std::string& bytes) override
    {
        if (!WaitForSize(Wide(path), bytes.size())) return false;
        if (ReadFile(Wide(path)) == bytes) return true;
        Fail(path + " holds other bytes than expected");
        return false;
    }
    bool FolderIsEmpty() override { return std::filesystem::is_empty(std::filesystem::path(work)); }
    std::string ProgramTitle() const override { return Narrow(window_.Title()); }

    std::optional<std::string> Choose(scenario::Button button, const std::optional<std::string>& path) override
    {
        window_.Click(ButtonOf(button));
        std::wstring offered;
        if (!window_.AnswerFileDialog(path ? std::optional(Wide(*path)) : std::nullopt, &offered)) return std::nullopt;
        return Narrow(offered);
    }

    void Click(scenario::Button button, const scenario::Answers& answers) override
    {
        Act([&] { window_.Click(ButtonOf(button)); }, answers);
    }

    void Press(scenario::Key key, const scenario::Answers& answers) override
    {
        Act([&] { window_.Key(VirtualKey(key), key == scenario::Key::KeypadEnter); }, answers);
    }

    bool FocusReaches(scenario::Button button, const std::string& after) override
    {
        return ::FocusReaches(window_, ButtonOf(button), " after " + after);
    }

    bool MoveFocusTo(scenario::Button button) override
    {
        SetFocusTo(window_, ButtonOf(button));
        return window_.Focus() == ButtonOf(button);
    }

    bool LabelShows(scenario::Label label, const std::string& text) override
    {
        return AwaitText(label == scenario::Label::InputFile ? window_.InputLabel() : window_.OutputLabel(), Wide(text),
                         "the label");
    }

    std::optional<scenario::Message> ReadMessage() override
    {
        const std::optional<Message> seen = window_.ReadMessage(VirtualKey(messageKey_), messageKey_ == scenario::Key::KeypadEnter);
        if (!seen) return std::nullopt;
        scenario::Message message;
        message.title = Narrow(seen->title);
        message.text = Narrow(seen->text);
        for (const std::wstring& button : seen->buttons) message.buttons.push_back(Narrow(button));
        message.icon = seen->icon;
        message.oneLine = seen->oneLine;
        return message;
    }

    void Settle() override
    {
        if (!threadsBefore_.empty()) window_.AwaitConversionEnd(threadsBefore_);
    }

    bool NothingMore() override
    {
        const int before = failures;
        Settle();
        window_.CheckNothingElseShown();
        return failures == before;
    }

    void Fail(const std::string& what) override { ::Fail(what); }

private:
    static std::wstring Wide(const std::string& utf8)
    {
        std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size()));
        return wide;
    }

    static UINT VirtualKey(scenario::Key key)
    {
        switch (key) {
        case scenario::Key::Tab: return VK_TAB;
        case scenario::Key::Return:
        case scenario::Key::KeypadEnter: return VK_RETURN;
        case scenario::Key::Space: return VK_SPACE;
        case scenario::Key::Escape: return VK_ESCAPE;
        }
        return 0;
    }

    HWND ButtonOf(scenario::Button button) const
    {
        switch (button) {
        case scenario::Button::InputFile: return window_.Button(L"Input File");
        case scenario::Button::OutputFile: return window_.Button(L"Output File");
        case scenario::Button::Convert: return window_.Button(L"Convert");
        case scenario::Button::Credits: return window_.Button(L"(C)");
        }
        return nullptr;
    }

    void Act(const std::function<void()>& act, const scenario::Answers& answers)
    {
        messageKey_ = answers.messageKey;
        threadsBefore_ = window_.Threads();
        act();
        for (const std::optional<std::string>& file : answers.files) {
            CHECK(window_.AnswerFileDialog(file ? std::optional(Wide(*file)) : std::nullopt));
        }
    }

    const Velvane& window_;
    scenario::Key messageKey_ = scenario::Key::Escape;
    std::vector<DWORD> threadsBefore_;
};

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
    window.Choose(ampersand, longName);
    RECT client;
    GetClientRect(window.Form(), &client);
    CHECK(ClientPlace(window.OutputLabel()).right > client.right);
    CHECK((GetWindowLongW(window.Form(), GWL_STYLE) & WS_HSCROLL) != 0);
    RECT after;
    GetWindowRect(window.Form(), &after);
    CHECK_EQ(after.right - after.left, before.right - before.left);
}

// A path of exactly length characters ending in name, in folders made for
// it inside work: long on purpose, whatever the work folder's own path.
std::wstring PathOfLength(std::size_t length, const std::wstring& name)
{
    std::wstring path = work;
    while (path.size() + 100 + 1 + name.size() + 20 < length) {
        path += L"\\" + std::wstring(99, L'd');
        std::filesystem::create_directory(std::filesystem::path(path));
    }
    path += L"\\" + std::wstring(length - path.size() - 2 - name.size(), L'e');
    std::filesystem::create_directory(std::filesystem::path(path));
    return path + L"\\" + name;
}

// Paths just under the old limit of 260 characters and well past it, each
// through both dialogs: the labels show them whole, and the page is written
// to the very file chosen.
void LongPathsThroughBothDialogs()
{
    const std::string hotlist = "#URL\n\tNAME=Far\n\tURL=http://far.example/\n";
    const std::string page = page::Page(page::Link("http://far.example/", "Far"));
    for (const auto& [inputLength, outputLength] : {std::pair<std::size_t, std::size_t>{259, 300}, {300, 259}}) {
        const std::wstring input = PathOfLength(inputLength, L"in.hotlist");
        const std::wstring output = PathOfLength(outputLength, L"out.html");
        CHECK_EQ(input.size(), inputLength);
        CHECK_EQ(output.size(), outputLength);
        WriteFile(input, hotlist);
        Velvane window;
        if (window.Form() == nullptr) return;
        window.Choose(input, output);
        const std::vector<DWORD> threads = window.Threads();
        window.Click(window.Button(L"Convert"));
        CHECK(WaitForSize(output, page.size()));
        CHECK(ReadFile(output) == page);
        CHECK(window.AwaitConversionEnd(threads));
        window.CheckNothingElseShown();
    }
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
        CHECK(AwaitText(window.OutputLabel(), File(L"out.html"), "the output's label"));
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
            // The progress window goes once the conversion's loop has
            // ended; the click on (C) during it showed nothing.
            window.CheckNothingElseShown();
        }
    }
    CHECK(ReadFile(File(L"out.html")) == "an older page");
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
    std::vector<TestCase> cases = {
        {"StartsWithItsStoredLayout", StartsWithItsStoredLayout},
        {"LabelsShowThePathAsItIs", LabelsShowThePathAsItIs},
        {"LongPathsThroughBothDialogs", LongPathsThroughBothDialogs},
        {"CancelStopsTheConversion", [] { SlowConversionCancels(false); }},
        {"ClosingCancelsTheConversion", [] { SlowConversionCancels(true); }},
    };
    for (const auto& [name, run] : scenario::Scenarios()) {
        cases.push_back({name, [&run] {
                             Velvane window;
                             if (window.Form() == nullptr) return;
                             Win32Driver driver(window);
                             run(driver);
                         }});
    }
    return RunCases(cases, work, argc == 5 ? std::optional(Narrow(argv[4])) : std::nullopt);
}
