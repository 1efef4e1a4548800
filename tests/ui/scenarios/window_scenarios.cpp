#include "window_scenarios.h"

#include "convert_streams.h"
#include "hotlists_in_encodings.h"
#include "memory_streams.h"
#include "page_text.h"

namespace scenario {

namespace {

const std::string kHotlist = "#FOLDER\n\tNAME=News\n#URL\n\tNAME=Paper\n\tURL=http://paper.example/\n-\n";
const std::string kPage =
    page::Page(page::Folder("News") + page::Link("http://paper.example/", "Paper") + page::kListEnd);

void ExpectMessage(WindowDriver& d, const std::string& text)
{
    const std::optional<Message> message = d.ReadMessage();
    if (!message) {
        d.Fail("no message box showed; expected \"" + text + "\"");
        return;
    }
    if (message->text != text) d.Fail("the message \"" + message->text + "\"; expected \"" + text + "\"");
}

// Chooses both files and converts: the page is written and nothing shows.
void ChooseAndConvert(WindowDriver& d, const std::string& input, const std::string& output)
{
    d.Choose(Button::InputFile, input);
    d.Choose(Button::OutputFile, output);
    EXPECT(d, d.LabelShows(Label::OutputFile, output));
    d.Click(Button::Convert);
    EXPECT(d, d.FileHolds(output, kPage));
    EXPECT(d, d.NothingMore());
}

void FocusStartsOnInputFileAndTabsThroughTheButtons(WindowDriver& d)
{
    EXPECT(d, d.FocusReaches(Button::InputFile, "the window opened"));
    for (const Button next : {Button::OutputFile, Button::Convert, Button::Credits, Button::InputFile}) {
        d.Press(Key::Tab);
        EXPECT(d, d.FocusReaches(next, "Tab"));
    }
}

// Keys on the focused button, then on the message box it opens.
void KeysPressTheFocusedButton(WindowDriver& d)
{
    struct Row {
        Button button;
        Key key;
        Key boxKey;
        const char* shown; // the start of the message, or nullptr for a file dialog
    };
    const char* const inputFails = "Can not open input file";
    const Row rows[] = {
        {Button::Convert, Key::Return, Key::Return, inputFails},
        {Button::Convert, Key::KeypadEnter, Key::Escape, inputFails},
        {Button::Credits, Key::Space, Key::Space, "Velvane "},
        {Button::Credits, Key::Return, Key::KeypadEnter, "Velvane "},
        {Button::InputFile, Key::Return, Key::Escape, nullptr},
        {Button::OutputFile, Key::Space, Key::Escape, nullptr},
    };
    for (const Row& row : rows) {
        if (!d.MoveFocusTo(row.button)) continue;
        Answers answers;
        answers.messageKey = row.boxKey;
        if (row.shown == nullptr) answers.files.push_back(std::nullopt);
        d.Press(row.key, answers);
        if (row.shown == nullptr) continue;
        const std::optional<Message> message = d.ReadMessage();
        EXPECT(d, message.has_value());
        if (message) EXPECT(d, message->text.rfind(row.shown, 0) == 0);
    }
}

void ConvertRightAfterStartSaysInputCannotOpen(WindowDriver& d)
{
    d.Click(Button::Convert);
    const std::optional<Message> message = d.ReadMessage();
    EXPECT(d, message.has_value());
    if (!message) return;
    EXPECT(d, message->text == "Can not open input file");
    EXPECT(d, message->title == d.ProgramTitle());
    EXPECT(d, message->buttons == std::vector<std::string>{"OK"});
    EXPECT(d, !message->icon);
    EXPECT(d, message->oneLine);
    EXPECT(d, d.FolderIsEmpty());
}

void OnlyInputChosenSaysOutputCannotOpen(WindowDriver& d)
{
    const std::string input = d.File("in.hotlist");
    d.WriteFile(input, kHotlist);
    d.Choose(Button::InputFile, input);
    EXPECT(d, d.LabelShows(Label::InputFile, input));
    d.Click(Button::Convert);
    ExpectMessage(d, "Can not open output file");
    EXPECT(d, d.LabelShows(Label::InputFile, input));
    EXPECT(d, d.LabelShows(Label::OutputFile, "---"));
}

// An existing output is replaced without a question, and a second
// conversion replaces the first one's page; neither shows anything.
void ConvertingWritesThePageAndShowsNothing(WindowDriver& d)
{
    const std::string input = d.File("in.hotlist");
    const std::string output = d.File("out.html");
    d.WriteFile(input, kHotlist);
    d.WriteFile(output, std::string(4096, 'x'));
    ChooseAndConvert(d, input, output);

    d.WriteFile(input, "#URL\n\tNAME=Only\n\tURL=http://only.example/\n");
    d.Click(Button::Convert);
    EXPECT(d, d.FileHolds(output, page::Page(page::Link("http://only.example/", "Only"))));
    EXPECT(d, d.NothingMore());
}

// An old hotlist in its own encoding gives the page of the same hotlist in
// UTF-8: the window decides the encoding by itself. One input file, written
// anew in each encoding before each Convert.
void HotlistsInOtherEncodingsComeOutRight(WindowDriver& d)
{
    const std::string input = d.File("in.hotlist");
    const std::string output = d.File("out.html");
    d.WriteFile(input, "");
    d.Choose(Button::InputFile, input);
    d.Choose(Button::OutputFile, output);
    EXPECT(d, d.LabelShows(Label::OutputFile, output));
    for (const encoded::Language& language : encoded::Languages()) {
        const std::string hotlist = encoded::HotlistOf(language.names);
        MemorySource source(hotlist);
        MemorySink utf8;
        ConvertStreams(source, utf8);
        for (const Encoding encoding : language.encodings) {
            d.WriteFile(input, encoded::Encode(hotlist, encoding));
            d.RemoveFile(output);
            d.Click(Button::Convert);
            if (!d.FileHolds(output, utf8.Bytes())) {
                d.Fail(std::string(language.name) + " in " + std::string(EncodingName(encoding)) +
                       " came out otherwise");
            }
            d.Settle();
        }
    }
    EXPECT(d, d.NothingMore());
}

// A cancelled dialog keeps the path and the label, and offers the last
// name again; a typed name of a file that does not exist yet is taken
// without a question.
void DialogsKeepAndOfferTheLastName(WindowDriver& d)
{
    const std::string input = d.File("in.hotlist");
    const std::string output = d.File("out.html");
    d.WriteFile(input, kHotlist);
    d.Choose(Button::InputFile, input);
    d.Choose(Button::OutputFile, output);
    EXPECT(d, d.LabelShows(Label::OutputFile, output));

    const std::optional<std::string> offeredInput = d.Choose(Button::InputFile, std::nullopt);
    EXPECT(d, offeredInput && offeredInput->find("in.hotlist") != std::string::npos);
    const std::optional<std::string> offeredOutput = d.Choose(Button::OutputFile, std::nullopt);
    EXPECT(d, offeredOutput && offeredOutput->find("out.html") != std::string::npos);
    EXPECT(d, d.LabelShows(Label::InputFile, input));
    EXPECT(d, d.LabelShows(Label::OutputFile, output));
    d.Click(Button::Convert);
    EXPECT(d, d.FileHolds(output, kPage));
    EXPECT(d, d.NothingMore());

    const std::string later = d.File("not yet there.hotlist");
    d.Choose(Button::InputFile, later);
    EXPECT(d, d.LabelShows(Label::InputFile, later));
    EXPECT(d, d.NothingMore());
}

std::string Described(const Place& place)
{
    return std::to_string(place.left) + "," + std::to_string(place.top) + " " + std::to_string(place.width) + "x" +
           std::to_string(place.height);
}

std::string Named(const Control& control)
{
    static const char* const buttons[] = {"Input File", "Output File", "Convert", "(C)"};
    static const char* const labels[] = {"the input's label", "the output's label"};
    if (const Button* button = std::get_if<Button>(&control)) return buttons[static_cast<int>(*button)];
    return labels[static_cast<int>(std::get<Label>(control))];
}

// The window as its stored description lays it out, at 96 DPI: caption,
// size, each control's place and caption, the labels' dashes, and nothing
// past the client area.
void StartsWithItsStoredLayout(WindowDriver& d)
{
    EXPECT(d, d.WindowCaption() == "Velvane");
    const Place client = d.ClientArea();
    if (client.width != d.Scaled(519) || client.height != d.Scaled(107)) {
        d.Fail("the client area is " + Described(client) + ", not 519x107 at 96 DPI");
    }
    struct Row {
        Button button;
        Place place;
        const char* caption;
    };
    const Row rows[] = {
        {Button::InputFile, {8, 8, 75, 25}, "Input File"},
        {Button::OutputFile, {8, 40, 75, 25}, "Output File"},
        {Button::Convert, {160, 80, 201, 25}, "Convert"},
        {Button::Credits, {480, 80, 35, 25}, "(C)"},
    };
    for (const Row& row : rows) {
        const Place expected{d.Scaled(row.place.left), d.Scaled(row.place.top), d.Scaled(row.place.width),
                             d.Scaled(row.place.height)};
        const Place place = d.PlaceOf(row.button);
        if (place != expected) d.Fail(Named(row.button) + " is at " + Described(place) + ", not " + Described(expected));
        if (d.CaptionOf(row.button) != row.caption) d.Fail(Named(row.button) + " says " + d.CaptionOf(row.button));
        EXPECT(d, d.TakesFocus(row.button));
    }
    // A label's size is its text's.
    struct LabelRow {
        Label label;
        int left;
        int top;
    };
    for (const LabelRow& row : {LabelRow{Label::InputFile, 96, 16}, LabelRow{Label::OutputFile, 96, 48}}) {
        EXPECT(d, d.LabelShows(row.label, "---"));
        const Place place = d.PlaceOf(row.label);
        if (place.left != d.Scaled(row.left) || place.top != d.Scaled(row.top)) {
            d.Fail(Named(row.label) + " is at " + Described(place));
        }
        EXPECT(d, !d.TakesFocus(row.label));
    }
    EXPECT(d, !d.ShowsScrollBars());
}

// Dropped from a file manager: one file is chosen as input, as the Input
// File dialog chooses it, and read by the next conversion; several files
// or a folder are left alone. The rows that choose nothing come first, as
// the window keeps what a row chose.
void DroppingAFileChoosesIt(WindowDriver& d)
{
    std::string longFolder;
    for (char letter = 'a'; letter < 'e'; ++letter) longFolder += std::string(70, letter) + "/";
    const std::string otherScripts = "\xd0\x97\xd0\xb0\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4\xd0\xba\xd0\xb8 & "
                                     "\xe6\x9b\xb8\xe7\xb1\xa4.hotlist"; // Закладки & 書籤.hotlist
    d.MakeFolder(d.File("folder"));
    d.MakeFolder(d.File(longFolder));
    for (const std::string& name : {std::string("in.hotlist"), otherScripts, longFolder + "in.hotlist"}) {
        d.WriteFile(d.File(name), kHotlist);
    }
    const std::string output = d.File("out.html");
    d.Choose(Button::OutputFile, output);
    EXPECT(d, d.LabelShows(Label::OutputFile, output));
    struct Row {
        const char* what;
        std::vector<std::string> dropped; // in the test folder
        bool chosen;                      // the one dropped
    };
    const Row rows[] = {
        {"two files", {"in.hotlist", otherScripts}, false},
        {"a folder", {"folder"}, false},
        {"one file", {"in.hotlist"}, true},
        {"a name in other scripts", {otherScripts}, true},
        {"a path past 260 characters", {longFolder + "in.hotlist"}, true},
    };
    for (const Row& row : rows) {
        std::vector<std::string> paths;
        for (const std::string& name : row.dropped) paths.push_back(d.File(name));
        d.RemoveFile(output);
        d.Drop(paths);
        if (!d.LabelShows(Label::InputFile, row.chosen ? paths.front() : "---")) {
            d.Fail(std::string("dropping ") + row.what + " chose otherwise");
        }
        d.Click(Button::Convert);
        if (row.chosen) {
            EXPECT(d, d.FileHolds(output, kPage)); // read from the very file dropped
            EXPECT(d, d.NothingMore());
        } else {
            ExpectMessage(d, "Can not open input file");
            EXPECT(d, d.NothingMore());
        }
    }
}

// What a screen reader says of each control before and after the files are
// chosen and a page is written: the path through its button, never the
// dashes, the credit button by its word, and a written page through
// Convert's description, while nothing shows. The input's folder and file
// have right-to-left names.
void ScreenReaderHearsThePathsThroughTheirButtons(WindowDriver& d)
{
    const std::string none = "No file chosen";
    const std::string input = d.File("\xd9\x85\xd8\xac\xd9\x84\xd8\xaf/\xd9\x85\xd9\x84\xd9\x81.adr");
    const std::string output = d.File("out.html");
    struct Row {
        Control control;
        Heard atTheStart;
        Heard onceWritten;
    };
    const Row rows[] = {
        {Button::InputFile, {"Input File", none}, {"Input File", input}},
        {Label::InputFile, {none, ""}, {input, ""}},
        {Button::OutputFile, {"Output File", none}, {"Output File", output}},
        {Label::OutputFile, {none, ""}, {output, ""}},
        {Button::Convert, {"Convert", ""}, {"Convert", "Bookmark page written"}},
        {Button::Credits, {"Credits", ""}, {"Credits", ""}},
    };
    const auto check = [&](Heard Row::*expected, const char* when) {
        for (const Row& row : rows) {
            const Heard heard = d.HeardOf(row.control);
            if (heard == row.*expected) continue;
            d.Fail(Named(row.control) + " " + when + " is read as \"" + heard.name + "\", \"" + heard.description +
                   "\", not \"" + (row.*expected).name + "\", \"" + (row.*expected).description + "\"");
        }
    };
    check(&Row::atTheStart, "at the start");
    EXPECT(d, d.LabelShows(Label::InputFile, "---"));
    EXPECT(d, d.CaptionOf(Button::Credits) == "(C)");

    d.MakeFolder(d.File("\xd9\x85\xd8\xac\xd9\x84\xd8\xaf"));
    d.WriteFile(input, kHotlist);
    ChooseAndConvert(d, input, output);
    check(&Row::onceWritten, "once the page is written");
}

// A handler that throws shows the exception's text in a box with the
// program's title, an error icon and one OK, after whatever the handler
// showed first; the window goes on, and Convert then gives its own message.
void ExceptionFromAHandlerIsShownAndTheWindowRuns(WindowDriver& d)
{
    struct Row {
        const char* what;
        bool afterItsOwnWork;
        const char* shownFirst; // the start of the handler's own message, or nullptr
    };
    const Row rows[] = {
        {"thrown at once", false, nullptr},
        {"thrown after the credits showed", true, "Velvane "},
    };
    for (const Row& row : rows) {
        d.ThrowFromHandler(Button::Credits, "the handler failed", row.afterItsOwnWork);
        d.Click(Button::Credits);
        if (row.shownFirst != nullptr) {
            const std::optional<Message> own = d.ReadMessage();
            if (!own || own->text.rfind(row.shownFirst, 0) != 0) d.Fail(std::string(row.what) + ": no credits first");
        }
        const std::optional<Message> message = d.ReadMessage();
        if (!message) {
            d.Fail(std::string(row.what) + ": no message box showed the exception");
            continue;
        }
        EXPECT(d, message->text == "the handler failed");
        EXPECT(d, message->title == d.ProgramTitle());
        EXPECT(d, message->buttons == std::vector<std::string>{"OK"});
        EXPECT(d, message->icon);
        d.Click(Button::Convert);
        ExpectMessage(d, "Can not open input file");
    }
}

} // namespace

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"StartsWithItsStoredLayout", StartsWithItsStoredLayout},
        {"FocusStartsOnInputFileAndTabsThroughTheButtons", FocusStartsOnInputFileAndTabsThroughTheButtons},
        {"KeysPressTheFocusedButton", KeysPressTheFocusedButton},
        {"ConvertRightAfterStartSaysInputCannotOpen", ConvertRightAfterStartSaysInputCannotOpen},
        {"OnlyInputChosenSaysOutputCannotOpen", OnlyInputChosenSaysOutputCannotOpen},
        {"ConvertingWritesThePageAndShowsNothing", ConvertingWritesThePageAndShowsNothing},
        {"HotlistsInOtherEncodingsComeOutRight", HotlistsInOtherEncodingsComeOutRight},
        {"DialogsKeepAndOfferTheLastName", DialogsKeepAndOfferTheLastName},
        {"DroppingAFileChoosesIt", DroppingAFileChoosesIt, Reach::InProcess},
        {"ScreenReaderHearsThePathsThroughTheirButtons", ScreenReaderHearsThePathsThroughTheirButtons,
         Reach::InProcess},
        {"ExceptionFromAHandlerIsShownAndTheWindowRuns", ExceptionFromAHandlerIsShownAndTheWindowRuns,
         Reach::InProcess},
    };
    return scenarios;
}

} // namespace scenario
