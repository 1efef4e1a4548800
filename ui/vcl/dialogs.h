#pragma once

// Unit dialogs: the file dialogs and the message box.
#include "vcl/port.h"
#include VCL_PORT_HEADER(dialogs)

#include "vcl/forms.h"
#include "vcl/system.h"

// The file dialog for choosing a file to read, as a component of its form,
// over which it opens. It lists every file, adds no extension and accepts a
// typed name of a file that does not exist yet. It offers the last name
// confirmed in it again the next time it opens, and keeps nothing of its
// own after the program ends. The port's TCommonDialog holds the system's
// dialog.
class TOpenDialog : public TCommonDialog {
public:
    explicit TOpenDialog(TComponent* Owner);

    // Runs the dialog modally; true when the user confirmed a file.
    bool Execute();
    // The full path last confirmed, as the file system names the file.
    const AnsiString& FileName() const { return fileName_; }

protected:
    TOpenDialog(TComponent* Owner, bool save);

private:
    bool save_;
    AnsiString fileName_;
};

// The file dialog for choosing a file to write. An existing file is taken
// without asking whether to replace it.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* Owner);
};

static_assert(vcl::FileDialogPort<TOpenDialog, AnsiString>);
static_assert(vcl::FileDialogPort<TSaveDialog, AnsiString>);

// Shows text in a modal box with no icon and one "OK" button, captioned
// with the application's title; returns when the box is closed.
void ShowMessage(const String& Msg);
