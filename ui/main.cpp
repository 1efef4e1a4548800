#include "main.h"

#include <QApplication>
#include <QCursor>

#include "convert_hotlist.h"

TMainForm* MainForm = nullptr;

namespace {

// Shows the busy cursor while a conversion holds the window's thread.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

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
    if (OpenDialog->Execute()) {
        InputFile = OpenDialog->FileName();
        InputFileDisp->SetCaption(InputFile.ToQString());
    }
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
    ConvertResult result;
    {
        BusyCursor busy;
        result = ConvertHotlist(InputFile, OutputFile);
    }
    if (result != ConvertResult::Ok) ShowMessage(QString::fromUtf8(ConvertResultMessage(result)));
}
