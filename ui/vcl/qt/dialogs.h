#pragma once

// The Qt port of vcl/dialogs.h; include that header, not this one.
#include <QFileDialog>
#include <QObject>
#include <QPointer>

#include "vcl/forms.h"

// What a file dialog holds of Qt: its QFileDialog, built when it first
// opens, as a child of the owning window.
class TCommonDialog : public QObject {
protected:
    explicit TCommonDialog(TComponent* Owner) : QObject(Owner) {}
    ~TCommonDialog() override;

    // The dialog, built the first time, for reading or for writing.
    QFileDialog& Dialog(bool save);

private:
    QPointer<QFileDialog> dialog_;
};
