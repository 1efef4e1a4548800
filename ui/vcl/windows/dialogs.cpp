#include "vcl/dialogs.h"

#include <commdlg.h>

#include <map>
#include <string>
#include <vector>

#include "vcl/windows/paths.h"

namespace {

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

} // namespace

TOpenDialog::TOpenDialog(TComponent* Owner) : TOpenDialog(Owner, false)
{
}

TOpenDialog::TOpenDialog(TComponent* Owner, bool save) : TCommonDialog(Owner), save_(save)
{
}

bool TOpenDialog::Execute()
{
    // A path of MAX_PATH characters or more cannot be held: the dialog then
    // fails, which counts as cancelled.
    wchar_t name[MAX_PATH] = {};
    if (shown_.size() < MAX_PATH) shown_.copy(name, shown_.size());
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    dialog.hwndOwner = owner != nullptr ? owner->Handle() : nullptr;
    dialog.lpstrFile = name;
    dialog.nMaxFile = MAX_PATH;
    // No filter, no extension, no question before replacing, nothing added
    // to the recent files, and the current folder left as it was.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_DONTADDTORECENT | OFN_NOCHANGEDIR;
    if (save_) dialog.Flags |= OFN_NOTESTFILECREATE;
    BOOL confirmed = FALSE;
    {
        const RegistryTrace recent(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32",
                                   RegistryTrace::Restore::Whole);
        const RegistryTrace view(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced",
                                 RegistryTrace::Restore::IfMade);
        confirmed = save_ ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    }
    if (!confirmed) return false;
    shown_ = name;
    fileName_ = PathOf(shown_);
    return true;
}

TSaveDialog::TSaveDialog(TComponent* Owner) : TOpenDialog(Owner, true)
{
}
