#pragma once

// Unit comctrls: the common controls beyond the standard ones; here the
// progress bar.
#include "vcl/port.h"
#include VCL_PORT_HEADER(comctrls)

static_assert(vcl::ProgressBarPort<TProgressBar>);
