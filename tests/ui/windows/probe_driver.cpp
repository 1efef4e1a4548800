/*
 * Carries out scenario steps on a window that belongs to another process, by sending input to its
 * controls and reading back their text, styles and places. Scenario buttons, labels and keys are
 * turned into window handles and virtual keys, and text is converted by Wide and Narrow where it
 * crosses between the two sides. Click and Press go through Act, which notes the message key and
 * the threads running beforehand; ReadMessage and Settle rely on those notes, so they refer to the
 * latest such action.
 */
#include "probe_driver.h"

#include <filesystem>

namespace {

UINT VirtualKey(scenario::Key key)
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

std::filesystem::path PathOf(const std::string& utf8)
{
    // Goes through UTF-16 because a path built from a plain char string on Windows is read in the
    // process's code page, not as UTF-8.
    return std::filesystem::path(ProbeDriver::Wide(utf8));
}

} // namespace

RECT ClientPlace(HWND control)
{
    RECT place;
    GetWindowRect(control, &place);
    // The RECT is passed as two points, from screen to parent coordinates: a corner at 110,220 in
    // a parent whose client area starts at 100,200 becomes 10,20.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
    return place;
}

std::wstring ProbeDriver::Wide(const std::string& utf8)
{
    // The first call only measures. With the length given explicitly no terminator is counted, and
    // empty input gives an empty string.
    std::wstring wide(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        static_cast<int>(wide.size()));
    return wide;
}

std::string ProbeDriver::File(const std::string& name) const
{
    std::string path = Narrow(work_) + "\\" + name;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

void ProbeDriver::MakeFolder(const std::string& path)
{
    std::filesystem::create_directories(PathOf(path));
}

void ProbeDriver::WriteFile(const std::string& path, const std::string& bytes)
{
    ::WriteFile(Wide(path), bytes);
}

void ProbeDriver::RemoveFile(const std::string& path)
{
    std::filesystem::remove(PathOf(path));
}

bool ProbeDriver::FileHolds(const std::string& path, const std::string& bytes)
{
    // The size is awaited first, since the other process may still be writing; the bytes are then
    // compared just once.
    if (!WaitForSize(Wide(path), bytes.size())) return false;
    if (ReadFile(Wide(path)) == bytes) return true;
    Fail(path + " holds other bytes than expected");
    return false;
}

bool ProbeDriver::FolderIsEmpty()
{
    return std::filesystem::is_empty(std::filesystem::path(work_));
}

std::optional<std::string> ProbeDriver::Choose(scenario::Button button, const std::optional<std::string>& path)
{
    ::Click(ButtonOf(button));
    std::wstring offered;
    // No value returned means the dialog was not answered, which differs from an empty offered
    // name.
    if (!thread_.AnswerFileDialog(path ? std::optional(Wide(*path)) : std::nullopt, &offered)) return std::nullopt;
    return Narrow(offered);
}

void ProbeDriver::Click(scenario::Button button, const scenario::Answers& answers)
{
    Act([&] { ::Click(ButtonOf(button)); }, answers);
}

void ProbeDriver::Press(scenario::Key key, const scenario::Answers& answers)
{
    Act(
        [&] {
            // On the control with the focus, once the window has it again
            // after a dialog closed.
            HWND focus = thread_.FocusIn(windows_.form);
            if (focus == nullptr) {
                Fail("the focus never came back to the window; it is on " + Describe(thread_.Focus()));
                // Leaves only this lambda: Act still goes on to answer the expected file dialogs.
                return;
            }
            const LPARAM extended = key == scenario::Key::KeypadEnter ? 1 << 24 : 0; // Return's extended key
            PostMessageW(focus, WM_KEYDOWN, VirtualKey(key), 1 | extended);
            // The low bits are a repeat count of 1; bits 30 and 31 mark a key that was down and is
            // now released.
            PostMessageW(focus, WM_KEYUP, VirtualKey(key), 1 | extended | (1u << 30) | (1u << 31));
        },
        answers);
}

bool ProbeDriver::FocusReaches(scenario::Button button, const std::string& after)
{
    HWND expected = ButtonOf(button);
    return Await(
        "focus on " + Describe(expected) + " after " + after, [&] { return thread_.Focus() == expected; },
        [&] { return "focus stayed on " + Describe(thread_.Focus()); });
}

bool ProbeDriver::MoveFocusTo(scenario::Button button)
{
    // As Tab would move it, from wherever it is.
    HWND expected = ButtonOf(button);
    // Focus is checked before each Tab, so the place reached by the fourth is left to
    // FocusReaches, which also reports a miss.
    for (int presses = 0; presses < 4; ++presses) {
        if (thread_.FocusIn(windows_.form) == expected) return true;
        if (thread_.Tab(windows_.form) == nullptr) return false;
    }
    return FocusReaches(button, "four Tabs");
}

bool ProbeDriver::LabelShows(scenario::Label label, const std::string& text)
{
    return AwaitText(windows_.labels[static_cast<int>(label)], Wide(text), "the label");
}

std::optional<scenario::Message> ProbeDriver::ReadMessage()
{
    // Both Enter keys map to VK_RETURN, so the second argument tells them apart.
    const std::optional<Message> seen =
        thread_.ReadMessage(VirtualKey(messageKey_), messageKey_ == scenario::Key::KeypadEnter);
    if (!seen) return std::nullopt;
    scenario::Message message;
    message.title = Narrow(seen->title);
    message.text = Narrow(seen->text);
    for (const std::wstring& button : seen->buttons) message.buttons.push_back(Narrow(button));
    message.icon = seen->icon;
    message.oneLine = seen->oneLine;
    return message;
}

void ProbeDriver::Settle()
{
    if (!threadsBefore_.empty()) AwaitThreadsEnded(thread_.ProcessId(), threadsBefore_);
}

bool ProbeDriver::NothingMore()
{
    // The checks report through the failure count, so comparing it ignores earlier failures.
    const int before = failures;
    Settle();
    thread_.CheckNothingElseShown(ButtonOf(scenario::Button::Credits));
    return failures == before;
}

scenario::Place ProbeDriver::ClientArea()
{
    RECT client;
    GetClientRect(windows_.form, &client);
    return {0, 0, client.right, client.bottom};
}

scenario::Place ProbeDriver::PlaceOf(scenario::Control control)
{
    const RECT place = ClientPlace(WindowOf(control));
    return {place.left, place.top, place.right - place.left, place.bottom - place.top};
}

bool ProbeDriver::TakesFocus(scenario::Control control)
{
    return (GetWindowLongW(WindowOf(control), GWL_STYLE) & WS_TABSTOP) != 0;
}

bool ProbeDriver::ShowsScrollBars()
{
    return (GetWindowLongW(windows_.form, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) != 0;
}

int ProbeDriver::Scaled(int pixels) const
{
    // MulDiv rounds to the nearest pixel: 10 at 120 DPI is 12.5, giving 13.
    return MulDiv(pixels, static_cast<int>(GetDpiForWindow(windows_.form)), 96);
}

void ProbeDriver::Drop(const std::vector<std::string>&)
{
    Fail("a drop's files can be handed only to the form's own process");
}

scenario::Heard ProbeDriver::HeardOf(scenario::Control)
{
    Fail("what a screen reader hears is read in the form's own process");
    return {};
}

void ProbeDriver::ThrowFromHandler(scenario::Button, const std::string&, bool)
{
    Fail("a handler can be changed only in the form's own process");
}

HWND ProbeDriver::WindowOf(scenario::Control control) const
{
    if (const auto* button = std::get_if<scenario::Button>(&control)) return ButtonOf(*button);
    // The label's enum value is the index, so windows_.labels must keep the enum's order.
    return windows_.labels[static_cast<int>(std::get<scenario::Label>(control))];
}

void ProbeDriver::Act(const std::function<void()>& act, const scenario::Answers& answers)
{
    messageKey_ = answers.messageKey;
    // Taken before the action, so that threads it starts are not counted among the earlier ones.
    threadsBefore_ = ThreadsOf(thread_.ProcessId());
    act();
    for (const std::optional<std::string>& file : answers.files) {
        CHECK(thread_.AnswerFileDialog(file ? std::optional(Wide(*file)) : std::nullopt));
    }
}
