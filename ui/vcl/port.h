#pragma once

// What a port of the toolkit layer provides: the whole list, for a newcomer
// writing a third one. A port is a folder beside qt/ and win32/ with one
// header for each unit of the layer (system.h, forms.h, stdctrls.h,
// dialogs.h, extctrls.h), which the unit's shared header includes first;
// the shared header then checks the port's classes against the concepts
// below. The bodies shared by every port are in vcl/forms.cpp.
//
// Besides the classes, a port defines these functions, declared once in
// the shared headers:
//   String AnsiString::ToString() const;          the path shown as text
//   bool DirectoryExists(const AnsiString&);       true for a folder
//   void Announce(TWinControl*, const String&);    told to a screen reader
//   void ShowMessage(const String&);               a modal box, one OK
// and the form generator, which makes ui_main.h from main.ui: a class
// Ui::TMainForm with the components as members and setupUi(form) building
// them at their places (Qt's own uic for the Qt port, win32/form_header.py
// for Win32).
#include <atomic>
#include <concepts>
#include <exception>

namespace vcl {

// The text shown to the user (unit system): built from UTF-8, compared,
// empty when default-built.
template <class S>
concept StringPort = std::regular<S> && std::constructible_from<S, const char*>;

// A form (unit forms): a top-level window whose controls sit at fixed
// places in its client area, built from its description by setupUi and then
// Loaded(); files dropped on it go to OnDropFiles. While work runs off its
// thread the form waits: BeginWait(cancel) until EndWait(), it takes no
// input, shows the busy cursor, and closing it sets cancel.
template <class Form, class Strings>
concept FormPort = requires(Form& form, std::atomic<bool>& cancel, const Strings& files) {
    form.OnDropFiles(&form, files);
    form.BeginWait(cancel);
    form.EndWait();
    { form.IsWaiting() } -> std::same_as<bool>;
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
// keypad Enter on it, or Click(), runs OnClick through CallHandler.
template <class Button, class Text>
concept ButtonPort = requires(Button& button, const Text& text) {
    button.OnClick(&button);
    button.Click();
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

// The file dialogs (unit dialogs): Execute() runs one modally, true when a
// file was confirmed, whose path FileName() then gives.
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

} // namespace vcl
