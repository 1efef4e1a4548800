#include "main.h"

#include "conversion_run.h"
#include "convert_hotlist.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(TWinControl* Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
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
    if (SaveDialog->Execute()) {
        OutputFile = SaveDialog->FileName();
        OutputFileDisp->SetCaption(OutputFile.ToString());
    }
}

void TMainForm::ConvertBUttonClick(TObject*)
{
    const ConvertResult result = RunConversion(*this, [input = InputFile, output = OutputFile](
                                                          const ConvertProgress& progress) {
        return ConvertHotlist(static_cast<const std::string&>(input), static_cast<const std::string&>(output), progress);
    });
    if (result != ConvertResult::Ok && result != ConvertResult::Cancelled) {
        ShowMessage(ConvertResultMessage(result));
    }
}

void TMainForm::FormDropFiles(TObject*, const TStrings& Files)
{
    // One file dropped is chosen as input; several files or a folder are not.
    if (Files.size() == 1 && !DirectoryExists(Files.front())) SetInputFile(Files.front());
}

void TMainForm::SetInputFile(const AnsiString& path)
{
    InputFile = path;
    InputFileDisp->SetCaption(InputFile.ToString());
}
