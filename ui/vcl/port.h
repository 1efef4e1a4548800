#pragma once

// What a port of the toolkit layer provides: the whole list, for a newcomer
// writing a third one. A port is a folder beside qt/ and windows/ with one
// header for each unit of the layer (system.h, forms.h, stdctrls.h,
// dialogs.h, extctrls.h, comctrls.h), which the unit's shared header includes first;
// the shared header then declares what every port shares and checks the
// port's classes against the concepts below. Each port header includes
// what it uses (the shared headers of the units below its own) and compiles
// alone. The bodies shared by every port are in vcl/forms.cpp.
//
// The port's TForm derives from TCustomForm and its TApplication from
// TCustomApplication (vcl/custom_forms.h); its TCommonDialog holds what a
// file dialog keeps of the system, and the port writes the members of
// TOpenDialog and TSaveDialog (vcl/dialogs.h). Besides the classes, a port
// defines these functions, declared once in the shared headers:
//   String AnsiString::ToString() const;          the path shown as text
//   bool DirectoryExists(const AnsiString&);       true for a folder
//   void Announce(TWinControl*, const String&);    told to a screen reader
//   void ShowMessage(const String&);               a modal box, one OK
// and the form generator, which makes ui_main.h from main.ui: a class
// Ui::TMainForm with the components as members and setupUi(form) building
// them at their places (Qt's own uic for the Qt port, windows/form_header.py
// for Windows).
#include <atomic>
#include <concepts>
#include <exception>

// The port's header of a unit, picked at build time: each unit's shared
// header includes VCL_PORT_HEADER(unit) first.
#define VCL_STRINGIZE(text) #text
#ifdef VELVANE_VCL_WINDOWS
#define VCL_PORT_HEADER(unit) VCL_STRINGIZE(vcl/windows/unit.h)
#else
#define VCL_PORT_HEADER(unit) VCL_STRINGIZE(vcl/qt/unit.h)
#endif

namespace vcl {

// The text shown to the user (unit system): built from UTF-8, compared,
// empty when default-built.
template <class S>
concept StringPort = std::regular<S> && std::constructible_from<S, const char*>;

// A form (unit forms): a top-level window whose controls sit at fixed
// places in its client area, built from its description by setupUi, or by
// hand, and then Loaded(). Made with an owner, it is a dialog over that
// form, centred on it, with a close box and no other; Qt also makes it
// modal. Escape presses its cancel button. Dropped files, the wait and the
// question before it closes are TCustomForm's.
template <class Form, class Base, class Text>
concept FormPort = std::derived_from<Form, Base> && requires(Form& form, const Text& text) {
    form.SetCaption(text);
    form.SetClientSize(360, 100);
    form.Show();
};

// The application object (unit forms): a TCustomApplication that shows an
// exception in a box and runs the message loop until the main form closes.
template <class Application, class Base>
concept ApplicationPort = std::derived_from<Application, Base> && requires(Application& application) {
    { application.Run() } -> std::same_as<int>;
    application.ShowException(std::exception());
};

// A message loop of the program's own (unit forms): Run() handles the
// application's messages, as its loop would, until Finish() has been called
// (from any thread, before Run or during it) or the application quits.
template <class Loop>
concept MessageLoopPort = std::default_initializable<Loop> && requires(Loop& loop) {
    loop.Run();
    loop.Finish();
};

// A push button (unit stdctrls): a click, by the mouse, Space, Return or
// keypad Enter on it, or Click(), runs OnClick through CallHandler. A
// disabled one takes no click; the cancel button of a form is the one
// Escape presses.
template <class Button, class Text>
concept ButtonPort = requires(Button& button, const Text& text) {
    button.OnClick(&button);
    button.Click();
    button.SetEnabled(false);
    button.SetCancel(true);
    button.SetAccessibleName(text);
    button.SetAccessibleDescription(text);
};

// A line of plain text sized to its caption (unit stdctrls); ShowPath shows
// a path so that right-to-left names keep the path's order where the port
// can, while Caption() stays the path.
template <class Label, class Text>
concept LabelPort = requires(Label& label, const Text& text) {
    { label.Caption() } -> std::convertible_to<Text>;
    label.SetCaption(text);
    label.ShowPath(text);
    label.SetAccessibleName(text);
    label.AdjustBounds();
};

// The file dialogs (unit dialogs), declared in the shared header over the
// port's TCommonDialog: Execute() runs one modally, true when a file was
// confirmed, whose path FileName() then gives.
template <class Dialog, class Path>
concept FileDialogPort = requires(Dialog& dialog) {
    { dialog.Execute() } -> std::same_as<bool>;
    { dialog.FileName() } -> std::convertible_to<const Path&>;
};

// A timer (unit extctrls): while enabled, OnTimer runs every Interval
// milliseconds on the window's thread, from its message loop.
template <class Timer>
concept TimerPort = requires(Timer& timer) {
    timer.SetInterval(100);
    timer.SetEnabled(true);
    timer.OnTimer(&timer);
};

// A progress bar (unit comctrls): filled to Position out of Max, or moving
// on its own while marquee.
template <class Bar>
concept ProgressBarPort = requires(Bar& bar) {
    bar.SetMax(100);
    bar.SetPosition(50);
    bar.SetMarquee(true);
};

} // namespace vcl
