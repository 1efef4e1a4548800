// The window's scenarios, written once for both programs: each runs against
// a WindowDriver, which the Qt suite (tests/ui) and the Windows one
// (tests/ui/windows) implement for their window. Standard C++ only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace scenario {

enum class Button { InputFile, OutputFile, Convert, Credits };
enum class Label { InputFile, OutputFile };
enum class Key { Tab, Return, KeypadEnter, Space, Escape };

using Control = std::variant<Button, Label>;

// A control's place in the form's client area, in pixels.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Place&, const Place&) = default;
};

// What a screen reader says of a control: its name, then its description.
struct Heard {
    std::string name;
    std::string description;
    friend bool operator==(const Heard&, const Heard&) = default;
};

// What a message box showed.
struct Message {
    std::string title;
    std::string text; // UTF-8
    std::vector<std::string> buttons;
    bool icon = false;
    bool oneLine = true;
};

// A person at one window, fresh on the screen, with a test folder of its
// own. Actions take what they open as the person would: file dialogs are
// answered with the next of files (a path typed, or std::nullopt to
// cancel), message boxes are read and closed with messageKey.
struct Answers {
    std::vector<std::optional<std::string>> files;
    Key messageKey = Key::Escape;
};

class WindowDriver {
public:
    virtual ~WindowDriver() = default;

    // A path in the test folder, UTF-8, as the window shows it; "/" in name
    // separates folders.
    virtual std::string File(const std::string& name) const = 0;
    virtual void MakeFolder(const std::string& path) = 0;
    virtual void WriteFile(const std::string& path, const std::string& bytes) = 0;
    virtual void RemoveFile(const std::string& path) = 0;
    // Waits until the file at path is as long as bytes, then reads it;
    // reports what it holds instead.
    virtual bool FileHolds(const std::string& path, const std::string& bytes) = 0;
    virtual bool FolderIsEmpty() = 0;
    // The message boxes' caption: the program's name.
    virtual std::string ProgramTitle() const = 0;

    // Clicks button and answers the file dialog it opens with path, or
    // cancels it; the name the dialog offered, or std::nullopt (reported)
    // when no file dialog alone opened.
    virtual std::optional<std::string> Choose(Button button, const std::optional<std::string>& path) = 0;
    virtual void Click(Button button, const Answers& answers = {}) = 0;
    // A key on the control with the focus.
    virtual void Press(Key key, const Answers& answers = {}) = 0;
    // Waits for the focus to reach button after what was done.
    virtual bool FocusReaches(Button button, const std::string& after) = 0;
    virtual bool MoveFocusTo(Button button) = 0;
    // Waits until label shows text; reports what it shows instead.
    virtual bool LabelShows(Label label, const std::string& text) = 0;
    // The next message box the last action showed, read and closed; none
    // once they are all read.
    virtual std::optional<Message> ReadMessage() = 0;
    // Waits until what the last action started (a conversion) has ended.
    virtual void Settle() = 0;
    // Settles, and checks that the last action showed nothing that was not
    // read.
    virtual bool NothingMore() = 0;

    // The window as it stands: its caption, the size of its client area,
    // each control's place and caption, and whether it shows scroll bars.
    // Places are in the screen's pixels: Scaled gives those of a length at
    // 96 DPI.
    virtual std::string WindowCaption() = 0;
    virtual Place ClientArea() = 0;
    virtual Place PlaceOf(Control control) = 0;
    virtual std::string CaptionOf(Button button) = 0;
    virtual bool TakesFocus(Control control) = 0;
    virtual bool ShowsScrollBars() = 0;
    virtual int Scaled(int pixels) const = 0;

    // What only the window's own process can do (InProcess scenarios): drop
    // files on the window, as a file manager does, and wait until it has
    // taken them; read what a screen reader hears of a control; make a
    // button's click handler throw what, after its own work or at once.
    virtual void Drop(const std::vector<std::string>& paths) = 0;
    virtual Heard HeardOf(Control control) = 0;
    virtual void ThrowFromHandler(Button button, const std::string& what, bool afterItsOwnWork) = 0;

    // Reports a failed check, with the case's own words.
    virtual void Fail(const std::string& what) = 0;
};

#define EXPECT(driver, condition)                                                                                     \
    do {                                                                                                               \
        if (!(condition)) (driver).Fail(#condition " (line " + std::to_string(__LINE__) + ")");                        \
    } while (0)

// Where a scenario can run: Windows drives velvane.exe from another
// process, and what only the window's own process can do runs in a test
// program that holds the form itself.
enum class Reach { AnyProcess, InProcess };

struct Scenario {
    const char* name;
    std::function<void(WindowDriver&)> run;
    Reach reach = Reach::AnyProcess;
};

// Every scenario, in the order they run.
const std::vector<Scenario>& Scenarios();

} // namespace scenario
