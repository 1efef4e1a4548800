#pragma once

// The Win32 port of vcl/dialogs.h; include that header, not this one.
#include <string>

// The system's dialog for choosing a file to read, as a component of its
// form. It lists every file, adds no extension and accepts a typed name of a
// file that does not exist yet. It offers the last name confirmed in it
// again the next time it opens, and adds nothing to the system's lists of
// recent files.
class TOpenDialog : public TComponent {
public:
    explicit TOpenDialog(TComponent* Owner);

    // Runs the dialog, task-modal; true when the user confirmed a file.
    bool Execute();
    // The full path last confirmed.
    const AnsiString& FileName() const { return fileName_; }

protected:
    TOpenDialog(TComponent* Owner, bool save);

private:
    bool save_;
    std::wstring shown_; // the name as the dialog gave it
    AnsiString fileName_;
};

// The dialog for choosing a file to write. An existing file is taken
// without asking whether to replace it.
class TSaveDialog : public TOpenDialog {
public:
    explicit TSaveDialog(TComponent* Owner);
};
