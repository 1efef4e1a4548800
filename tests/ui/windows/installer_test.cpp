// The installer driven as a person drives it (run under Wine by
// run_installer_test.py): each page read from the installer's own windows
// through their messages (the header's title and subtitle, or a welcome or
// finish page's own title), the choice given picked on the page for whom to
// install, Next pressed, and on the finish page "Run Velvane" kept ticked;
// then the window it starts found and closed. What it read is printed for
// the caller to check:
//
//   page N: TITLE | SUBTITLE
//   footer: TEXT           chose: RADIO          folder: PATH
//   space: TEXT            run box: TEXT, ticked
//   started: PATH OF THE VELVANE.EXE WHOSE WINDOW SHOWED
//   started by: the setup, or another process (its shell)
//
// With --pause it prints "shot N LEFT TOP RIGHT BOTTOM" (the installer's
// window on the screen) on each page before touching it, and waits for a
// line on its standard input: scripts/installer-screenshots takes the
// picture meanwhile.
//
// Usage: installer_test.exe SETUP.EXE CHOICE [--pause]
#include <windows.h>

#include <tlhelp32.h>

#include <cstdio>
#include <string>

#include "window_probe.h"

namespace {

// The controls of NSIS's pages that are read or pressed.
constexpr int kNext = IDOK;
constexpr int kHeaderTitle = 1037;
constexpr int kHeaderSubtitle = 1038;
constexpr int kBranding = 1028;
constexpr int kFolder = 1019;
constexpr int kSpaceRequired = 1023;

bool Visible(HWND window)
{
    return window != nullptr && IsWindowVisible(window);
}

// The page inside the installer's window: a dialog of its own, made anew
// for every page.
HWND InnerPage(HWND installer)
{
    for (HWND child : Children(installer)) {
        if (GetParent(child) == installer && ClassOf(child) == L"#32770" && Visible(child)) return child;
    }
    return nullptr;
}

std::vector<HWND> Buttons(HWND page, LONG type)
{
    std::vector<HWND> found;
    for (HWND child : Children(page)) {
        if (Visible(child) && ClassOf(child) == L"Button" && (GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == type) {
            found.push_back(child);
        }
    }
    return found;
}

// The header's title, or, on the welcome and finish pages that hide the
// header, the page's own first line of text.
std::wstring Title(HWND installer, HWND page)
{
    HWND header = GetDlgItem(installer, kHeaderTitle);
    if (Visible(header) && !Text(header).empty()) return Text(header);
    for (HWND child : Children(page)) {
        if (Visible(child) && ClassOf(child) == L"Static" && !Text(child).empty()) return Text(child);
    }
    return {};
}

void Print(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The process that started another, as the system noted at its start; 0
// where it is not known.
DWORD ParentOf(DWORD id)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    DWORD parent = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == id) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

// The window the finish page started, wherever it came from, closed again;
// and whether the setup started it itself (setup is the setup's process).
// The setup and the process it starts are alive at once, so no other
// process can have had the setup's number meanwhile.
void CloseStartedWindow(DWORD setup)
{
    HWND form = WaitFor([] {
        HWND found = FindWindowW(L"VelvaneForm", nullptr);
        return Visible(found) ? found : nullptr;
    });
    if (form == nullptr) {
        Fail("no Velvane window (class VelvaneForm) showed after Finish");
        return;
    }
    DWORD id = 0;
    GetWindowThreadProcessId(form, &id);
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id);
    if (process == nullptr) {
        Fail("cannot open the Velvane window's process: error " + std::to_string(GetLastError()));
        return;
    }
    wchar_t path[MAX_PATH * 2] = {};
    DWORD size = MAX_PATH * 2;
    QueryFullProcessImageNameW(process, 0, path, &size);
    Print("started: " + Narrow(path));
    const DWORD parent = ParentOf(id);
    Print(std::string("started by: ") + (parent == 0 ? "unknown" : parent == setup ? "the setup" : "another process"));
    PostMessageW(form, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process, 20000) != WAIT_OBJECT_0) {
        Fail("the Velvane window did not end when closed");
        TerminateProcess(process, 1);
    }
    CloseHandle(process);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: installer_test.exe SETUP.EXE CHOICE [--pause]\n");
        return 2;
    }
    const std::wstring setup = argv[1];
    const std::wstring choice = argv[2];
    const bool pause = argc > 3 && std::wstring(argv[3]) == L"--pause";
    currentCase = "installer";

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + setup + L"\"";
    if (!CreateProcessW(setup.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        Fail("cannot start " + Narrow(setup) + ": error " + std::to_string(GetLastError()));
        return 1;
    }
    HWND installer = WaitFor([&]() -> HWND {
        auto found = TopLevel(process.dwProcessId, L"#32770");
        return found.empty() ? nullptr : found.front();
    });
    if (installer == nullptr) {
        Fail("the installer's window did not show");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    Print("footer: " + Narrow(Text(GetDlgItem(installer, kBranding))));

    HWND last = nullptr;
    std::wstring lastTitle;
    bool chosen = false;
    bool finished = false;
    for (int number = 1; number <= 10 && !finished; ++number) {
        // A new page, once Next can be pressed on it (the files page allows
        // it when the files are in).
        HWND next = GetDlgItem(installer, kNext);
        HWND page = WaitFor([&]() -> HWND {
            HWND inner = InnerPage(installer);
            return inner != last && IsWindowEnabled(next) ? inner : nullptr;
        });
        if (page == nullptr) {
            Fail("page " + std::to_string(number) + " did not come: the installer still shows \"" +
                 Narrow(Title(installer, InnerPage(installer))) + "\", Next " +
                 (IsWindowEnabled(next) ? "enabled" : "disabled"));
            break;
        }
        // Each page has a title of its own, which the installer sets as it
        // shows the page.
        std::wstring title;
        if (!Await(
                "page " + std::to_string(number) + "'s own title", [&] {
                    title = Title(installer, page);
                    return !title.empty() && title != lastTitle;
                },
                [&] { return "the title stayed \"" + Narrow(lastTitle) + "\""; })) {
            break;
        }
        last = page;
        lastTitle = title;
        std::wstring line = L"page " + std::to_wstring(number) + L": " + title;
        HWND subtitle = GetDlgItem(installer, kHeaderSubtitle);
        if (Visible(subtitle)) line += L" | " + Text(subtitle);
        Print(Narrow(line));

        if (pause) {
            RECT place;
            GetWindowRect(installer, &place);
            std::printf("shot %d %ld %ld %ld %ld\n", number, place.left, place.top, place.right, place.bottom);
            std::fflush(stdout);
            char answer[16];
            if (std::fgets(answer, sizeof answer, stdin) == nullptr) break;
        }

        for (HWND radio : Buttons(page, BS_AUTORADIOBUTTON)) {
            if (Text(radio) != choice) continue;
            Click(radio);
            if (!WaitFor([&] { return SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; })) {
                Fail("\"" + Narrow(choice) + "\" would not be chosen");
            }
            Print("chose: " + Narrow(choice));
            chosen = true;
        }
        if (HWND folder = GetDlgItem(page, kFolder); Visible(folder)) Print("folder: " + Narrow(Text(folder)));
        if (HWND space = GetDlgItem(page, kSpaceRequired); Visible(space)) Print("space: " + Narrow(Text(space)));
        for (HWND box : Buttons(page, BS_AUTOCHECKBOX)) {
            const bool ticked = SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
            Print("run box: " + Narrow(Text(box)) + (ticked ? ", ticked" : ", not ticked"));
            if (!ticked) Click(box);
        }

        finished = Text(next) == L"&Finish";
        Click(next);
    }
    if (!chosen) Fail("no page offered \"" + Narrow(choice) + "\"");
    if (!finished) Fail("the installer never came to its finish page");

    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        Fail("the installer did not end after Finish");
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (finished) CloseStartedWindow(process.dwProcessId);
    return failures == 0 ? 0 : 1;
}
