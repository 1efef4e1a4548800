#include "main.h"

#include "conversion_run.h"
#include "convert_hotlist.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* Owner) : TForm(Owner)
{
    setupUi(this);
    Loaded();
}

void TMainForm::HelpClick(QObject*)
{
    ShowMessage(QStringLiteral("Velvane " VELVANE_VERSION " (C) The Velvane developers"));
}

void TMainForm::SetInputFileButtonClick(QObject*)
{
    if (OpenDialog->Execute()) SetInputFile(OpenDialog->FileName());
}

void TMainForm::SetOutFileButtonClick(QObject*)
{
    if (SaveDialog->Execute()) {
        OutputFile = SaveDialog->FileName();
        OutputFileDisp->SetCaption(OutputFile.ToQString());
    }
}

void TMainForm::ConvertBUttonClick(QObject*)
{
    const ConvertResult result = RunConversion(*this, [input = InputFile, output = OutputFile](
                                                          const ConvertProgress& progress) {
        return ConvertHotlist(static_cast<const std::string&>(input), static_cast<const std::string&>(output), progress);
    });
    if (result != ConvertResult::Ok && result != ConvertResult::Cancelled) {
        ShowMessage(QString::fromUtf8(ConvertResultMessage(result)));
    }
}

void TMainForm::FormDropFiles(QObject*, const TStrings& Files)
{
    // One file dropped is chosen as input; several files or a folder are not.
    if (Files.size() == 1 && !DirectoryExists(Files.front())) SetInputFile(Files.front());
}

void TMainForm::SetInputFile(const AnsiString& path)
{
    InputFile = path;
    InputFileDisp->SetCaption(InputFile.ToQString());
}
