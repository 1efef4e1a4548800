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
#include "probe_driver.h"
#include "window_probe.h"
#include "window_scenarios.h"

namespace {

using Clock = std::chrono::steady_clock;

std::wstring program;
std::wstring work;
std::wstring fifo; // a FIFO outside work, and FIFO + "2", for an input that comes slowly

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
    // The credits, and no other message, show when asked for now.
    void CheckNothingElseShown() const { GuiThread::CheckNothingElseShown(Button(L"(C)")); }
    std::wstring Title() const { return L"velvane"; }
    FormWindows Windows() const
    {
        return {form_,
                {Button(L"Input File"), Button(L"Output File"), Button(L"Convert"), Button(L"(C)")},
                {inputLabel_, outputLabel_}};
    }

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

// What the shared layout scenario leaves to Windows: the labels draw "&"
// as itself.
void LabelsMarkNoShortcut()
{
    Velvane window;
    if (window.Form() == nullptr) return;
    for (HWND label : {window.InputLabel(), window.OutputLabel()}) {
        CHECK((GetWindowLongW(label, GWL_STYLE) & SS_NOPREFIX) != 0);
    }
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
        const std::vector<DWORD> threads = ThreadsOf(window.ProcessId());
        window.Click(window.Button(L"Convert"));
        CHECK(WaitForSize(output, page.size()));
        CHECK(ReadFile(output) == page);
        CHECK(AwaitThreadsEnded(window.ProcessId(), threads));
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
        HWND progress = WaitFor([&] { return ProgressWindowOf(GetProcessId(window.Process()), window.Form()); });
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
        {"LabelsMarkNoShortcut", LabelsMarkNoShortcut},
        {"LabelsShowThePathAsItIs", LabelsShowThePathAsItIs},
        {"LongPathsThroughBothDialogs", LongPathsThroughBothDialogs},
        {"CancelStopsTheConversion", [] { SlowConversionCancels(false); }},
        {"ClosingCancelsTheConversion", [] { SlowConversionCancels(true); }},
    };
    // The scenarios that need the form's own process run in
    // window_in_process_test.exe.
    for (const scenario::Scenario& shared : scenario::Scenarios()) {
        if (shared.reach != scenario::Reach::AnyProcess) continue;
        cases.push_back({shared.name, [&shared] {
                             Velvane window;
                             if (window.Form() == nullptr) return;
                             ProbeDriver driver(window, window.Windows(), work, window.Title());
                             shared.run(driver);
                         }});
    }
    return RunCases(cases, work, argc == 5 ? std::optional(Narrow(argv[4])) : std::nullopt);
}
