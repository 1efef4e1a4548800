// The shared scenarios' driver for the form on Windows, through its
// windows' messages: velvane.exe driven from another process
// (window_test.cpp), or the form held by the test's own process
// (window_in_process_test.cpp), which adds what only that process can do.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "window_probe.h"
#include "window_scenarios.h"

// The form's windows, in the order of scenario::Button and scenario::Label.
struct FormWindows {
    HWND form = nullptr;
    HWND buttons[4] = {};
    HWND labels[2] = {};
};

class ProbeDriver : public scenario::WindowDriver {
public:
    // title: the message boxes' caption; work: the test folder.
    ProbeDriver(const GuiThread& thread, const FormWindows& windows, std::wstring work, std::wstring title)
        : thread_(thread), windows_(windows), work_(std::move(work)), title_(std::move(title))
    {
    }

    std::string File(const std::string& name) const override;
    void MakeFolder(const std::string& path) override;
    void WriteFile(const std::string& path, const std::string& bytes) override;
    void RemoveFile(const std::string& path) override;
    bool FileHolds(const std::string& path, const std::string& bytes) override;
    bool FolderIsEmpty() override;
    std::string ProgramTitle() const override { return Narrow(title_); }

    std::optional<std::string> Choose(scenario::Button button, const std::optional<std::string>& path) override;
    void Click(scenario::Button button, const scenario::Answers& answers) override;
    void Press(scenario::Key key, const scenario::Answers& answers) override;
    bool FocusReaches(scenario::Button button, const std::string& after) override;
    bool MoveFocusTo(scenario::Button button) override;
    bool LabelShows(scenario::Label label, const std::string& text) override;
    std::optional<scenario::Message> ReadMessage() override;
    void Settle() override;
    bool NothingMore() override;

    std::string WindowCaption() override { return Narrow(Text(windows_.form)); }
    scenario::Place ClientArea() override;
    scenario::Place PlaceOf(scenario::Control control) override;
    std::string CaptionOf(scenario::Button button) override { return Narrow(Text(ButtonOf(button))); }
    bool TakesFocus(scenario::Control control) override;
    bool ShowsScrollBars() override;
    int Scaled(int pixels) const override;

    // Only in the form's own process: here each fails, saying so.
    void Drop(const std::vector<std::string>& paths) override;
    scenario::Heard HeardOf(scenario::Control control) override;
    void ThrowFromHandler(scenario::Button button, const std::string& what, bool afterItsOwnWork) override;

    void Fail(const std::string& what) override { ::Fail(what); }

    static std::wstring Wide(const std::string& utf8);

protected:
    HWND ButtonOf(scenario::Button button) const { return windows_.buttons[static_cast<int>(button)]; }
    HWND WindowOf(scenario::Control control) const;
    const FormWindows& Windows() const { return windows_; }

private:
    void Act(const std::function<void()>& act, const scenario::Answers& answers);

    const GuiThread& thread_;
    FormWindows windows_;
    std::wstring work_;
    std::wstring title_;
    scenario::Key messageKey_ = scenario::Key::Escape;
    std::vector<DWORD> threadsBefore_;
};

// A control's place in its parent's client area.
RECT ClientPlace(HWND control);
