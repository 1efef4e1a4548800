#pragma once

// Unit stdctrls: the standard controls, a push button and a label.
#include "forms.h"

#ifdef VELVANE_VCL_WIN32
#include "win32/stdctrls.h"
#else
#include "qt/stdctrls.h"
#endif

static_assert(vcl::ButtonPort<TButton, String>);
static_assert(vcl::LabelPort<TLabel, String>);
