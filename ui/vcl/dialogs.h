#pragma once

#include <QFileDialog>
#include <QString>

#include "system.h"

// The file dialog for choosing a file to read. It lists every file, adds no
// extension and accepts a typed name of a file that does not exist yet. It
// offers the last name confirmed in it again the next time it opens.
class TOpenDialog : public QFileDialog {
    Q_OBJECT

public:
    explicit TOpenDialog(QWidget* Owner = nullptr);

    // Runs the dialog modally; true when the user confirmed a file.
    bool Execute();
    // The full path last confirmed, as the file system names the file.
    const AnsiString& FileName() const { return fileName_; }

private:
    AnsiString fileName_;
};

// The file dialog for choosing a file to write. An existing file is taken
// without asking whether to replace it.
class TSaveDialog : public TOpenDialog {
    Q_OBJECT

public:
    explicit TSaveDialog(QWidget* Owner = nullptr);
};

// Shows text in a modal box with no icon and one "OK" button, captioned
// with the application's title; returns when the box is closed.
void ShowMessage(const QString& Msg);
