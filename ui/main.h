#pragma once

#include "ui_main.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/stdctrls.h"
#include "vcl/system.h"

// The program's one window. Its components, declared by the form's stored
// description (main.ui), are public members of Ui::TMainForm.
class TMainForm : public TForm, public Ui::TMainForm {
public:
    explicit TMainForm(TWinControl* Owner = nullptr);

    // The handlers of the components' events.
    void HelpClick(TObject* Sender);
    void SetInputFileButtonClick(TObject* Sender);
    void SetOutFileButtonClick(TObject* Sender);
    void ConvertBUttonClick(TObject* Sender);
    void FormDropFiles(TObject* Sender, const TStrings& Files);

private:
    void SetInputFile(const AnsiString& path);
    // Shows path in label and gives it to button as what a screen reader
    // says after the button's name.
    static void ShowPath(TButton* button, TLabel* label, const AnsiString& path);

    AnsiString InputFile;
    AnsiString OutputFile;
};

extern TMainForm* MainForm;
