#pragma once

// The Qt port of vcl/dialogs.h; include that header, not this one.
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>

// The file dialog for choosing a file to read, as a component of its form.
// It lists every file, adds no extension and accepts a typed name of a file
// that does not exist yet. It offers the last name confirmed in it again the
// next time it opens. The dialog itself is built when it first opens.
class TOpenDialog : public QObject {
    Q_OBJECT

public:
    explicit TOpenDialog(QObject* Owner = nullptr);
    ~TOpenDialog() override;

    // Runs the dialog modally; true when the user confirmed a file.
    bool Execute();
    // The full path last confirmed, as the file system names the file.
    const AnsiString& FileName() const { return fileName_; }

protected:
    TOpenDialog(QObject* Owner, QFileDialog::AcceptMode mode);

private:
    QFileDialog& Dialog();

    QFileDialog::AcceptMode mode_;
    QPointer<QFileDialog> dialog_; // a child of the owning window once built
    AnsiString fileName_;
};

// The file dialog for choosing a file to write. An existing file is taken
// without asking whether to replace it.
class TSaveDialog : public TOpenDialog {
    Q_OBJECT

public:
    explicit TSaveDialog(QObject* Owner = nullptr);
};
