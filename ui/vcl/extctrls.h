#pragma once

// Unit extctrls: the timer.
#include "vcl/port.h"
#include VCL_PORT_HEADER(extctrls)

static_assert(vcl::TimerPort<TTimer>);
