#pragma once

// Unit forms: the forms the program is made of, the application object
// that owns them and runs the message loop, a message loop of the program's
// own, and what becomes of an exception that an event handler lets out.
#include "vcl/port.h"
#include VCL_PORT_HEADER(forms)

#include <functional>

#include "vcl/custom_forms.h"
#include "vcl/system.h"

static_assert(vcl::FormPort<TForm, TCustomForm, String>);
static_assert(vcl::ApplicationPort<TApplication, TCustomApplication>);
static_assert(vcl::MessageLoopPort<TMessageLoop>);

extern TApplication* Application;

// Tells assistive technology text about control without showing anything
// (the port's): a screen reader reads it out for the control with the focus.
void Announce(TWinControl* control, const String& text);

// Runs an event handler of the program's own: the one place that catches
// what it throws, as nothing may unwind through the toolkit's own frames.
// The exception is shown and the window goes on.
void CallHandler(const std::function<void()>& handler);
