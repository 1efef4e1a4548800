#pragma once

// Unit extctrls: the timer.
#include "forms.h"

#ifdef VELVANE_VCL_WIN32
#include "win32/extctrls.h"
#else
#include "qt/extctrls.h"
#endif

static_assert(vcl::TimerPort<TTimer>);
