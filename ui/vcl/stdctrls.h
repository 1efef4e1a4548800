#pragma once

// Unit stdctrls: the standard controls, a push button and a label.
#include "vcl/port.h"
#include VCL_PORT_HEADER(stdctrls)

#include "vcl/system.h"

static_assert(vcl::ButtonPort<TButton, String>);
static_assert(vcl::LabelPort<TLabel, String>);
