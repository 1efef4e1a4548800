/*
 * Ties the window's controls to the conversion. The buttons and a dropped file set the two paths,
 * ShowPath puts each on its label and in the accessible texts, and the convert button hands both
 * to RunConversion, which returns once the work has ended. A failure is then shown in a message
 * box.
 */
#include "main.h"

#include "conversion_run.h"
#include "convert_hotlist.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TWinControl* Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
    SetInputFileButton->OnClick = [this](TObject* Sender) { SetInputFileButtonClick(Sender); };
    SetOutFileButton->OnClick = [this](TObject* Sender) { SetOutFileButtonClick(Sender); };
    ConvertBUtton->OnClick = [this](TObject* Sender) { ConvertBUttonClick(Sender); };
    Help->OnClick = [this](TObject* Sender) { HelpClick(Sender); };
    OnDropFiles = [this](TObject* Sender, const TStrings& Files) { FormDropFiles(Sender, Files); };
    // Read by assistive technology; what shows stays as stored.
    Help->SetAccessibleName("Credits");
    // Both paths are still empty here, so the labels keep their stored text and gain only the
    // accessible one.
    ShowPath(SetInputFileButton, InputFileDisp, InputFile);
    ShowPath(SetOutFileButton, OutputFileDisp, OutputFile);
}

void TMainForm::HelpClick(TObject*)
{
    ShowMessage("Velvane " VELVANE_VERSION " (C) The Velvane developers");
}

void TMainForm::SetInputFileButtonClick(TObject*)
{
    if (OpenDialog->Execute()) SetInputFile(OpenDialog->FileName());
}

void TMainForm::SetOutFileButtonClick(TObject*)
{
    // Leaving the dialog without a choice keeps the earlier path.
    if (SaveDialog->Execute()) {
        OutputFile = SaveDialog->FileName();
        ShowPath(SetOutFileButton, OutputFileDisp, OutputFile);
    }
}

void TMainForm::ConvertBUttonClick(TObject*)
{
    ConvertBUtton->SetAccessibleDescription(String());
    // The paths are copied into the closure, which runs on the worker's thread. An exception from
    // the work is rethrown here.
    const ConvertResult result = RunConversion(*this, [input = InputFile, output = OutputFile](
                                                          const ConvertProgress& progress) {
        return ConvertHotlist(static_cast<const std::string&>(input), static_cast<const std::string&>(output), progress);
    });
    // A success shows nothing, but a screen reader user is told.
    if (result == ConvertResult::Ok) Announce(ConvertBUtton, "Bookmark page written");
    // Cancelled gets no message, as it follows a request to stop.
    if (result != ConvertResult::Ok && result != ConvertResult::Cancelled) {
        ShowMessage(ConvertResultMessage(result));
    }
}

// The count is tested first, so front() is not reached on an empty list.
void TMainForm::FormDropFiles(TObject*, const TStrings& Files)
{
    // One file dropped is chosen as input; several files or a folder are not.
    if (Files.size() == 1 && !DirectoryExists(Files.front())) SetInputFile(Files.front());
}

void TMainForm::SetInputFile(const AnsiString& path)
{
    InputFile = path;
    ShowPath(SetInputFileButton, InputFileDisp, InputFile);
}

void TMainForm::ShowPath(TButton* button, TLabel* label, const AnsiString& path)
{
    // Before a choice the label shows "---", which a screen reader would
    // read as dashes.
    const String said = path.IsEmpty() ? String("No file chosen") : path.ToString();
    if (!path.IsEmpty()) label->ShowPath(said);
    label->SetAccessibleName(said);
    button->SetAccessibleDescription(said);
}
