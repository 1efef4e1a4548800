#pragma once

// Unit dialogs: the file dialogs and the message box.
#include "forms.h"

#ifdef VELVANE_VCL_WIN32
#include "win32/dialogs.h"
#else
#include "qt/dialogs.h"
#endif

static_assert(vcl::FileDialogPort<TOpenDialog, AnsiString>);
static_assert(vcl::FileDialogPort<TSaveDialog, AnsiString>);

// Shows text in a modal box with no icon and one "OK" button, captioned
// with the application's title; returns when the box is closed.
void ShowMessage(const String& Msg);
