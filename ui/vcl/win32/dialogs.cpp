#include "dialogs.h"

#include <commdlg.h>

TOpenDialog::TOpenDialog(TComponent* Owner) : TOpenDialog(Owner, false)
{
}

TOpenDialog::TOpenDialog(TComponent* Owner, bool save) : TComponent(Owner), save_(save)
{
}

bool TOpenDialog::Execute()
{
    // A path of MAX_PATH characters or more cannot be held: the dialog then
    // fails, which counts as cancelled.
    wchar_t name[MAX_PATH] = {};
    if (shown_.size() < MAX_PATH) shown_.copy(name, shown_.size());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    dialog.hwndOwner = owner != nullptr ? owner->Handle() : nullptr;
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    // No filter, no extension, no question before replacing, nothing added
    // to the recent files, and the current folder left as it was.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
    if (save_) dialog.Flags |= OFN_NOTESTFILECREATE;
    const BOOL confirmed = save_ ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!confirmed) return false;
    shown_ = name;
    fileName_ = AnsiString::FromWide(shown_);
    return true;
}

TSaveDialog::TSaveDialog(TComponent* Owner) : TOpenDialog(Owner, true)
{
}
