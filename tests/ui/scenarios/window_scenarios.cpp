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
    d.Choose(Button::InputFile, input);
    d.Choose(Button::OutputFile, output);
    EXPECT(d, d.LabelShows(Label::OutputFile, output));

    d.Click(Button::Convert);
    EXPECT(d, d.FileHolds(output, kPage));
    EXPECT(d, d.NothingMore());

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

} // namespace

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"FocusStartsOnInputFileAndTabsThroughTheButtons", FocusStartsOnInputFileAndTabsThroughTheButtons},
        {"KeysPressTheFocusedButton", KeysPressTheFocusedButton},
        {"ConvertRightAfterStartSaysInputCannotOpen", ConvertRightAfterStartSaysInputCannotOpen},
        {"OnlyInputChosenSaysOutputCannotOpen", OnlyInputChosenSaysOutputCannotOpen},
        {"ConvertingWritesThePageAndShowsNothing", ConvertingWritesThePageAndShowsNothing},
        {"HotlistsInOtherEncodingsComeOutRight", HotlistsInOtherEncodingsComeOutRight},
        {"DialogsKeepAndOfferTheLastName", DialogsKeepAndOfferTheLastName},
    };
    return scenarios;
}

} // namespace scenario
