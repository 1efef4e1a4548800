// The window's tests on Windows that need its own process (run under Wine):
// a dropped file, whose HDROP is memory of the process it is dropped on,
// and a handler that throws. Each case runs the real form and handlers as
// the program's entry runs them, on this process's main thread, and drives
// them from a thread of its own through the windows' messages.
//
// Usage: window_in_process_test.exe WORK_FOLDER FIFO [CASE]
#include <windows.h>
#include <oleacc.h>
#include <shlobj.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "main.h"
#include "page_text.h"
#include "probe_driver.h"
#include "window_probe.h"
#include "window_scenarios.h"

namespace {

std::wstring work;
std::wstring fifo; // a FIFO outside work, for an input that comes slowly

const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n";
const std::string kPage =
    page::Page(page::Folder("News") + page::Link("http://paper.example/", "Paper") + page::kListEnd);
// Message boxes are captioned with the executable's name.
const std::wstring kTitle = L"window_in_process_test";

std::wstring File(const std::wstring& name)
{
    return work + L"\\" + name;
}

void CheckLabel(HWND label, const std::wstring& expected, int line)
{
    const std::wstring shown = Text(label);
    if (shown == expected) return;
    Fail("the label shows " + Narrow(shown) + ", not " + Narrow(expected) + " (line " + std::to_string(line) + ")");
}

// The form's windows, taken on its own thread before the case starts.
struct Window : GuiThread {
    HWND form;
    HWND inputButton;
    HWND outputButton;
    HWND convertButton;
    HWND helpButton;
    HWND inputLabel;
    HWND outputLabel;
    HWND marker;
};

// A drop of files as the shell hands it over: DROPFILES with the wide names,
// each ended by a NUL and the list by another, in memory that the receiver
// frees with DragFinish.
HDROP MakeDrop(const std::vector<std::wstring>& names)
{
    std::wstring list;
    for (const std::wstring& name : names) list += name + L'\0';
    list += L'\0';
    const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->pt = {300, 40};
    drop->fNC = FALSE;
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

// A window of the form's thread that notes the marks posted to it. A thread
// takes its posted messages in order, so a mark's coming shows that what was
// posted before it has been dealt with. (A message sent to the form shows
// nothing of the kind: it is answered ahead of posted ones, and from any
// wait of the thread.)
constexpr UINT kMark = WM_APP + 7;
// Sent to the same window: runs a job on the form's thread.
constexpr UINT kRun = WM_APP + 8;
std::atomic<unsigned> lastMark{0};

LRESULT CALLBACK MarkerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kMark) {
        lastMark = static_cast<unsigned>(wParam);
        return 0;
    }
    if (message == kRun) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeMarker()
{
    static const bool registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = MarkerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"VelvaneTestMarker";
        return RegisterClassW(&windowClass) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, L"VelvaneTestMarker", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Waits until the form's thread has dealt with everything posted to it.
void Flush(const Window& window)
{
    static unsigned marks = 0;
    const unsigned mark = ++marks;
    PostMessageW(window.marker, kMark, mark, 0);
    if (!WaitFor([&] { return lastMark == mark; })) Fail("the window's thread did not take a posted message");
}

// Drops files on the form as the shell does, by posting the drop, and waits
// until the form has dealt with it.
void Drop(const Window& window, const std::vector<std::wstring>& paths)
{
    PostMessageW(window.form, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(paths)), 0);
    Flush(window);
}

// Runs the program's form as its entry does, with prepare applied to the
// form before it shows, and drive run on a thread of its own meanwhile; then
// closes the form, which ends the run.
void RunWindow(const std::function<void(TMainForm&)>& prepare, const std::function<void(const Window&)>& drive)
{
    TApplication application;
    Application->Initialize();
    Application->CreateForm(MainForm);
    prepare(*MainForm);
    const Window window{{GetCurrentProcessId(), GetCurrentThreadId()},
                        MainForm->Handle(),
                        MainForm->SetInputFileButton->Handle(),
                        MainForm->SetOutFileButton->Handle(),
                        MainForm->ConvertBUtton->Handle(),
                        MainForm->Help->Handle(),
                        MainForm->InputFileDisp->Handle(),
                        MainForm->OutputFileDisp->Handle(),
                        MakeMarker()};
    std::thread driver([&] {
        WaitFor([&] { return IsWindowVisible(window.form); });
        drive(window);
        if (window.DialogOpen()) {
            Fail("a dialog was left open");
            for (HWND dialog : TopLevel(window.ProcessId(), L"#32770")) PostMessageW(dialog, WM_CLOSE, 0, 0);
        }
        PostMessageW(window.form, WM_CLOSE, 0, 0);
    });
    CHECK_EQ(Application->Run(), 0);
    driver.join();
    DestroyWindow(window.marker);
    MainForm = nullptr;
}

// Chooses path with the button's file dialog, as a person types it there.
void Choose(const Window& window, HWND button, const std::wstring& path)
{
    Click(button);
    CHECK(window.AnswerFileDialog(path));
    CHECK(AwaitText(button == window.inputButton ? window.inputLabel : window.outputLabel, path, "the label"));
}

void ChooseOutput(const Window& window, const std::wstring& path)
{
    Choose(window, window.outputButton, path);
}

// While a conversion runs, the window takes no input: a drop, posted or
// sent, is let go of and does not choose its file, then or afterwards.
void DropDuringAConversionIsIgnored()
{
    WriteFile(File(L"in.hotlist"), kHotlist);
    RunWindow([](TMainForm&) {}, [&](const Window& window) {
        ChooseOutput(window, File(L"out.html"));
        Drop(window, {fifo});
        CheckLabel(window.inputLabel, fifo, __LINE__);
        // Under Wine, opening a FIFO never waits for its other end, and a
        // read finds the end of the input while no writer holds it open: the
        // writing end is held, read and write, from before the conversion
        // starts, so that the conversion waits for data.
        const HANDLE feed = CreateFileW(fifo.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (feed == INVALID_HANDLE_VALUE) {
            Fail("cannot open the FIFO: error " + std::to_string(GetLastError()));
            return;
        }
        Click(window.convertButton);
        const std::string records = "#URL\n\tNAME=Slow\n\tURL=http://slow.example/\n";
        DWORD written = 0;
        ::WriteFile(feed, records.data(), static_cast<DWORD>(records.size()), &written, nullptr);
        HWND progress = WaitFor([&] { return ProgressWindowOf(window.ProcessId(), window.form); });
        CHECK(progress != nullptr);
        Drop(window, {File(L"in.hotlist")});
        DWORD_PTR ignored;
        SendMessageTimeoutW(window.form, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({File(L"in.hotlist")})), 0,
                            SMTO_NORMAL, 20000, &ignored);
        CloseHandle(feed); // the end of the input
        CHECK(WaitFor([&] { return !IsWindow(progress); }));
        window.CheckNothingElseShown(window.helpButton);
        CheckLabel(window.inputLabel, fifo, __LINE__);
        CHECK(ReadFile(File(L"out.html")) == page::Page(page::Link("http://slow.example/", "Slow")));
    });
}

// The pixels a window shows on the screen now, row by row.
std::vector<std::uint32_t> Pixels(HWND window)
{
    RECT place;
    GetClientRect(window, &place);
    HDC screen = GetDC(window);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = place.right;
    info.bmiHeader.biHeight = -place.bottom;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, place.right, place.bottom, screen, 0, 0, SRCCOPY);
    GdiFlush();
    const auto* first = static_cast<const std::uint32_t*>(bits);
    std::vector<std::uint32_t> pixels(first, first + static_cast<std::size_t>(place.right) * place.bottom);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, screen);
    return pixels;
}

bool HasScrollBars(HWND form)
{
    return (GetWindowLongW(form, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}

// The window draws as a native one: a label's new text shows whole, and
// scroll bars show only while a control reaches past the client area.
void TheWindowDrawsWhatItHolds()
{
    const std::wstring longPath = L"C:\\" + std::wstring(150, L'x') + L".html";
    struct Case {
        const char* name;
        std::function<void(const Window&)> act;
        bool labelRepainted; // else: no scroll bars afterwards
    };
    const Case cases[] = {
        {"a longer path shows whole",
         [](const Window& window) {
             Choose(window, window.inputButton, L"C:\\sample.hotlist");
             Choose(window, window.inputButton, L"C:\\my bookmarks & more.hotlist");
         },
         true},
        {"a shorter path takes the bars away",
         [&](const Window& window) {
             ChooseOutput(window, longPath);
             CHECK(HasScrollBars(window.form));
             ChooseOutput(window, L"C:\\out.html");
         },
         false},
        {"minimised and restored",
         [](const Window& window) {
             PostMessageW(window.form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
             Await("the window minimised", [&] { return IsIconic(window.form) != FALSE; },
                   [] { return std::string("it was not"); });
             PostMessageW(window.form, WM_SYSCOMMAND, SC_RESTORE, 0);
             Await("the window restored", [&] { return IsIconic(window.form) == FALSE; },
                   [] { return std::string("it stayed minimised"); });
         },
         false},
        {"on a screen of another density",
         [](const Window& window) {
             RECT place;
             GetWindowRect(window.form, &place);
             RECT suggested{place.left, place.top, place.left + (place.right - place.left) * 3 / 2,
                            place.top + (place.bottom - place.top) * 3 / 2};
             DWORD_PTR ignored;
             SendMessageTimeoutW(window.form, WM_DPICHANGED, MAKEWPARAM(144, 144),
                                 reinterpret_cast<LPARAM>(&suggested), SMTO_NORMAL, 30000, &ignored);
         },
         false},
    };
    for (const Case& c : cases) {
        currentCase = std::string("TheWindowDrawsWhatItHolds ") + c.name;
        RunWindow([](TMainForm&) {}, [&](const Window& window) {
            c.act(window);
            if (c.labelRepainted) {
                // What the label shows once all its painting due is done,
                // against what a repaint of the whole label shows; both on
                // the form's thread, where painting now is painting done.
                std::vector<std::uint32_t> shown;
                std::vector<std::uint32_t> whole;
                const std::function<void()> compare = [&] {
                    RedrawWindow(window.form, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                    shown = Pixels(window.inputLabel);
                    RedrawWindow(window.inputLabel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
                    whole = Pixels(window.inputLabel);
                };
                SendMessageW(window.marker, kRun, 0, reinterpret_cast<LPARAM>(&compare));
                if (shown.empty() || shown != whole) Fail("the label showed its new text only in part");
            } else {
                Await("no scroll bars", [&] { return !HasScrollBars(window.form); },
                      [] { return std::string("the bars stayed"); });
            }
        });
    }
}

// The button that Return presses, the focused one, is the only one drawn
// as the default, whether the focus came by Tab or by the mouse.
void OnlyTheFocusedButtonLooksDefault()
{
    RunWindow([](TMainForm&) {}, [](const Window& window) {
        const HWND buttons[] = {window.inputButton, window.outputButton, window.convertButton, window.helpButton};
        const auto drawnDefault = [&] {
            std::vector<HWND> found;
            for (HWND button : buttons) {
                if ((GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) found.push_back(button);
            }
            return found;
        };
        const auto checkDefault = [&](const std::string& when) {
            HWND focus = window.FocusIn(window.form);
            Await(
                "only " + Describe(focus) + " drawn as the default " + when,
                [&] { return drawnDefault() == std::vector<HWND>{focus}; },
                [&] {
                    std::string seen = "drawn as the default:";
                    for (HWND button : drawnDefault()) seen += " " + Describe(button);
                    return seen;
                });
        };
        checkDefault("at the start");
        for (int tab = 0; tab < 3; ++tab) {
            HWND from = window.FocusIn(window.form);
            window.Tab(window.form);
            checkDefault("after Tab from " + Describe(from));
        }
        CHECK(window.Focus() == window.helpButton);
        Click(window.outputButton);
        CHECK(window.AnswerFileDialog(std::nullopt));
        checkDefault("after a click on Output File");
        CHECK(window.Focus() == window.outputButton);
    });
}

// What the shared scenario leaves to Windows: a screen reader learns of
// the written page from the event that Convert's description changed, and
// a path's marks for direction take no room in its label.
void ScreenReaderIsToldOfTheWrittenPage()
{
    RunWindow([](TMainForm&) {}, [](const Window& window) {
        // Names in a right-to-left script, on either side of a separator.
        const std::wstring input = File(L"\u0645\u062c\u0644\u062f\\\u0645\u0644\u0641.adr");
        std::filesystem::create_directories(std::filesystem::path(File(L"\u0645\u062c\u0644\u062f")));
        WriteFile(input, kHotlist);
        Choose(window, window.inputButton, input);
        ChooseOutput(window, File(L"out.html"));
        // Taken on the form's thread.
        static std::atomic<bool> toldWritten{false};
        toldWritten = false;
        HWINEVENTHOOK hook = nullptr;
        const std::function<void()> listen = [&] {
            hook = SetWinEventHook(
                EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                [](HWINEVENTHOOK, DWORD, HWND control, LONG object, LONG, DWORD, DWORD) {
                    const TButton* convert = MainForm->ConvertBUtton;
                    if (object == OBJID_CLIENT && control == convert->Handle() &&
                        convert->AccessibleDescription().Wide() == L"Bookmark page written") {
                        toldWritten = true;
                    }
                },
                GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        };
        SendMessageW(window.marker, kRun, 0, reinterpret_cast<LPARAM>(&listen));
        CHECK(hook != nullptr);
        const std::vector<DWORD> before = ThreadsOf(window.ProcessId());
        Click(window.convertButton);
        CHECK(WaitForSize(File(L"out.html"), kPage.size()));
        CHECK(AwaitThreadsEnded(window.ProcessId(), before));
        Flush(window);
        Await("the event that Convert's description changed to the page written", [] { return toldWritten.load(); },
              [] { return std::string("no such event"); });
        const std::function<void()> stop = [&] { UnhookWinEvent(hook); };
        SendMessageW(window.marker, kRun, 0, reinterpret_cast<LPARAM>(&stop));

        // As wide as the path alone in the form's font.
        HDC context = GetDC(window.inputLabel);
        const HGDIOBJ previous = SelectObject(context, MainForm->Font());
        SIZE plain{};
        GetTextExtentPoint32W(context, input.c_str(), static_cast<int>(input.size()), &plain);
        SelectObject(context, previous);
        ReleaseDC(window.inputLabel, context);
        RECT label;
        GetClientRect(window.inputLabel, &label);
        if (label.right != plain.cx) {
            Fail("the label is " + std::to_string(label.right) + " wide, its path alone " + std::to_string(plain.cx));
        }
    });
}

// The shared scenarios' driver with what only the form's own process can
// do: drops, the accessible objects, and the handlers.
class InProcessDriver : public ProbeDriver {
public:
    explicit InProcessDriver(const Window& window)
        : ProbeDriver(window,
                      {window.form,
                       {window.inputButton, window.outputButton, window.convertButton, window.helpButton},
                       {window.inputLabel, window.outputLabel}},
                      work, kTitle),
          window_(window)
    {
    }

    void Drop(const std::vector<std::string>& paths) override
    {
        // Windows hands drops only to a window that asked for them.
        CHECK((GetWindowLongW(window_.form, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0);
        std::vector<std::wstring> wide;
        for (const std::string& path : paths) wide.push_back(Wide(path));
        ::Drop(window_, wide);
    }

    // Read on the form's thread, in its apartment, as the objects are the
    // form's own.
    scenario::Heard HeardOf(scenario::Control control) override
    {
        scenario::Heard heard{"(no accessible object)", ""};
        HWND target = WindowOf(control);
        const std::function<void()> read = [&] {
            IAccessible* accessible = nullptr;
            if (FAILED(AccessibleObjectFromWindow(target, OBJID_CLIENT, __uuidof(IAccessible),
                                                  reinterpret_cast<void**>(&accessible)))) {
                return;
            }
            VARIANT self{};
            self.vt = VT_I4;
            self.lVal = CHILDID_SELF;
            const auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
                BSTR value = nullptr;
                const HRESULT result = (accessible->*get)(self, &value);
                std::wstring out = SUCCEEDED(result) && value != nullptr ? std::wstring(value) : L"";
                SysFreeString(value);
                return Narrow(out);
            };
            heard = {text(&IAccessible::get_accName), text(&IAccessible::get_accDescription)};
            accessible->Release();
        };
        SendMessageW(window_.marker, kRun, 0, reinterpret_cast<LPARAM>(&read));
        return heard;
    }

    void ThrowFromHandler(scenario::Button button, const std::string& what, bool afterItsOwnWork) override
    {
        TButton* buttons[] = {MainForm->SetInputFileButton, MainForm->SetOutFileButton, MainForm->ConvertBUtton,
                              MainForm->Help};
        TButton* target = buttons[static_cast<int>(button)];
        const std::function<void()> change = [&] {
            const TNotifyEvent own = handlers_.try_emplace(target, target->OnClick).first->second;
            target->OnClick = [own, what, afterItsOwnWork](TObject* Sender) {
                if (afterItsOwnWork) own(Sender);
                throw std::runtime_error(what);
            };
        };
        SendMessageW(window_.marker, kRun, 0, reinterpret_cast<LPARAM>(&change));
    }

private:
    const Window& window_;
    std::map<TButton*, TNotifyEvent> handlers_; // each button's own, before it threw
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: window_in_process_test WORK_FOLDER FIFO [CASE]\n");
        return 2;
    }
    work = argv[1];
    fifo = argv[2];
    std::vector<TestCase> cases = {
        {"DropDuringAConversionIsIgnored", DropDuringAConversionIsIgnored},
        {"TheWindowDrawsWhatItHolds", TheWindowDrawsWhatItHolds},
        {"OnlyTheFocusedButtonLooksDefault", OnlyTheFocusedButtonLooksDefault},
        {"ScreenReaderIsToldOfTheWrittenPage", ScreenReaderIsToldOfTheWrittenPage},
    };
    // The shared scenarios that need the form's own process; window_test.exe
    // runs the others against velvane.exe.
    for (const scenario::Scenario& shared : scenario::Scenarios()) {
        if (shared.reach != scenario::Reach::InProcess) continue;
        cases.push_back({shared.name, [&shared] {
                             RunWindow([](TMainForm&) {}, [&](const Window& window) {
                                 InProcessDriver driver(window);
                                 shared.run(driver);
                             });
                         }});
    }
    return RunCases(cases, work, argc == 4 ? std::optional(Narrow(argv[3])) : std::nullopt);
}
