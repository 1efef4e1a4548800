#include "vcl/dialogs.h"

#include <commctrl.h>
#include <commdlg.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vcl/windows/paths.h"

namespace {

constexpr std::size_t kLongestPath = 32767;

// The common dialogs remember, per program, the folder and the files last
// chosen (the keys under ComDlg32), and Explorer's view in them may make a
// key of its settings. The program keeps nothing between runs: each dialog
// puts the first back as it found it (Restore::Whole), and removes the
// second if the dialog made it (Restore::IfMade).
class RegistryTrace {
public:
    enum class Restore { Whole, IfMade };

    RegistryTrace(const wchar_t* path, Restore restore) : path_(path), restore_(restore)
    {
        HKEY key;
        existed_ = RegOpenKeyExW(HKEY_CURRENT_USER, path_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (!existed_) return;
        if (restore_ == Restore::Whole) Read(key, L"");
        RegCloseKey(key);
    }
    RegistryTrace(const RegistryTrace&) = delete;
    RegistryTrace& operator=(const RegistryTrace&) = delete;

    ~RegistryTrace()
    {
        if (existed_ && restore_ == Restore::IfMade) return;
        RegDeleteTreeW(HKEY_CURRENT_USER, path_.c_str());
        if (!existed_) return;
        for (const auto& [subkey, values] : keys_) {
            const std::wstring full = subkey.empty() ? path_ : path_ + L"\\" + subkey;
            HKEY key;
            if (RegCreateKeyExW(HKEY_CURRENT_USER, full.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) !=
                ERROR_SUCCESS) {
                continue;
            }
            for (const Value& value : values) {
                RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                               static_cast<DWORD>(value.data.size()));
            }
            RegCloseKey(key);
        }
    }

private:
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };

    void Read(HKEY key, const std::wstring& subkey)
    {
        std::vector<Value>& values = keys_[subkey];
        DWORD valueCount = 0, longestName = 0, longestData = 0, subkeyCount = 0, longestSubkey = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeyCount, &longestSubkey, nullptr, &valueCount,
                         &longestName, &longestData, nullptr, nullptr);
        for (DWORD i = 0; i < valueCount; ++i) {
            std::wstring name(longestName + 1, L'\0');
            DWORD nameLength = longestName + 1;
            Value value{{}, 0, std::vector<BYTE>(longestData)};
            DWORD dataLength = longestData;
            if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &value.type, value.data.data(),
                              &dataLength) != ERROR_SUCCESS) {
                continue;
            }
            name.resize(nameLength);
            value.name = name;
            value.data.resize(dataLength);
            values.push_back(std::move(value));
        }
        for (DWORD i = 0; i < subkeyCount; ++i) {
            std::wstring name(longestSubkey + 1, L'\0');
            DWORD nameLength = longestSubkey + 1;
            if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
                continue;
            }
            name.resize(nameLength);
            HKEY child;
            if (RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
            Read(child, subkey.empty() ? name : subkey + L"\\" + name);
            RegCloseKey(child);
        }
    }

    std::wstring path_;
    Restore restore_;
    bool existed_ = false;
    std::map<std::wstring, std::vector<Value>> keys_;
};

// Wine's file dialogs copy a typed name into buffers of MAX_PATH characters,
// and a longer one overruns them and crashes the program (Wine 8 did so on a
// full path of 259 characters). Under Wine, a full path of nearly that
// length typed into the name box is taken here as it was typed, which is
// what the dialog would give for it with these flags, and the dialog is
// closed as cancelled. Windows' own dialogs are left alone.
class LongNameCatcher {
public:
    LongNameCatcher()
    {
        if (!UnderWine()) return;
        current_ = this;
        hook_ = SetWindowsHookExW(WH_CBT, &Watch, nullptr, GetCurrentThreadId());
    }
    LongNameCatcher(const LongNameCatcher&) = delete;
    LongNameCatcher& operator=(const LongNameCatcher&) = delete;
    ~LongNameCatcher()
    {
        if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
        if (dialog_ != nullptr && IsWindow(dialog_)) RemoveWindowSubclass(dialog_, &Catch, 0);
        current_ = nullptr;
    }

    const std::optional<std::wstring>& Caught() const { return caught_; }

private:
    static constexpr std::size_t kTooLongForWine = MAX_PATH - 20;
    static constexpr int kNameBox = 0x47c;

    static bool UnderWine()
    {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }

    // The dialog is the first top-level dialog window activated on this
    // thread while it runs; the message boxes it may show come later.
    static LRESULT CALLBACK Watch(int code, WPARAM wParam, LPARAM lParam)
    {
        LongNameCatcher* self = current_;
        if (code == HCBT_ACTIVATE && self != nullptr && self->dialog_ == nullptr) {
            const HWND window = reinterpret_cast<HWND>(wParam);
            wchar_t name[8] = {};
            GetClassNameW(window, name, 8);
            if (std::wstring(name) == L"#32770" && SetWindowSubclass(window, &Catch, 0, 0)) self->dialog_ = window;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static LRESULT CALLBACK Catch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
    {
        LongNameCatcher* self = current_;
        if (self != nullptr && message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            const std::wstring typed = NameBoxText(window);
            if (typed.size() >= kTooLongForWine && IsFullPath(typed)) {
                self->caught_ = typed;
                return DefSubclassProc(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                       reinterpret_cast<LPARAM>(GetDlgItem(window, IDCANCEL)));
            }
        }
        return DefSubclassProc(window, message, wParam, lParam);
    }

    static std::wstring NameBoxText(HWND dialog)
    {
        const HWND box = GetDlgItem(dialog, kNameBox);
        if (box == nullptr) return {};
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // "C:\..." or "\\server\...": a name that needs no folder to be whole.
    static bool IsFullPath(const std::wstring& path)
    {
        const bool drive = path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/') &&
                           ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
        return drive || path.starts_with(L"\\\\");
    }

    static inline LongNameCatcher* current_ = nullptr;
    HHOOK hook_ = nullptr;
    HWND dialog_ = nullptr;
    std::optional<std::wstring> caught_;
};

} // namespace

TOpenDialog::TOpenDialog(TComponent* Owner) : TOpenDialog(Owner, false)
{
}

TOpenDialog::TOpenDialog(TComponent* Owner, bool save) : TCommonDialog(Owner), save_(save)
{
}

bool TOpenDialog::Execute()
{
    // Room for the longest path the system can name (32,767 characters and
    // the NUL): a dialog given less fails on a longer choice, or worse.
    std::vector<wchar_t> name(kLongestPath + 1, L'\0');
    if (shown_.size() <= kLongestPath) shown_.copy(name.data(), shown_.size());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    dialog.hwndOwner = owner != nullptr ? owner->Handle() : nullptr;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    // No filter, no extension, no question before replacing, nothing added
    // to the recent files, and the current folder left as it was.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
    if (save_) dialog.Flags |= OFN_NOTESTFILECREATE;
    BOOL confirmed = FALSE;
    std::optional<std::wstring> caught;
    {
        const RegistryTrace recent(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32",
                                   RegistryTrace::Restore::Whole);
        const RegistryTrace view(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                                 RegistryTrace::Restore::IfMade);
        const LongNameCatcher catcher;
        confirmed = save_ ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
        caught = catcher.Caught();
    }
    if (caught) {
        shown_ = *caught;
    } else if (confirmed) {
        shown_ = name.data();
    } else {
        return false;
    }
    fileName_ = PathOf(shown_);
    return true;
}

TSaveDialog::TSaveDialog(TComponent* Owner) : TOpenDialog(Owner, true)
{
}
