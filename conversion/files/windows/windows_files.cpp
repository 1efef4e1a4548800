// The files of a conversion on Windows: handles opened by UTF-16 names, the
// output replaced by a move over it, the same file known by its volume and
// file id, and a temporary file that goes however the process ends.
#include "windows_files.h"

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "file_names.h"
#include "long_paths.h"
#include "wide_text.h"

namespace {

// A handle this code opened, closed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : handle_(other.handle_) { other.handle_ = INVALID_HANDLE_VALUE; }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            Close();
            handle_ = other.handle_;
            other.handle_ = INVALID_HANDLE_VALUE;
        }
        return *this;
    }
    ~Handle() { Close(); }

    HANDLE Get() const { return handle_; }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    bool Close()
    {
        if (!IsOpen()) return true;
        const bool closed = ::CloseHandle(handle_) != 0;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Windows' numbers for these classes: mingw-w64 declares them only for a
// later _WIN32_WINNT than ours, and its enumeration then miscounts the
// classes after them.
constexpr auto kFileDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

FileIdentity IdentityOf(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileInformationByHandle(handle, &info)) return {};
    FileIdentity identity{true, (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0, info.dwVolumeSerialNumber,
                          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow, 0};
    // The 64-bit index is not unique on every file system (ReFS); the
    // 128-bit id is, where the system gives one. On NTFS it is the index.
    FILE_ID_INFO id;
    if (::GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id)) {
        static_assert(sizeof id.FileId.Identifier == 16);
        std::memcpy(&identity.file, id.FileId.Identifier, 8);
        std::memcpy(&identity.fileHigh, id.FileId.Identifier + 8, 8);
    }
    return identity;
}

// Windows names are UTF-16, held here as UTF-8 that spells unpaired
// surrogates too: other bytes name no file, rather than one like it.
bool ToWide(const std::string& path, std::wstring& wide, std::string& reason)
{
    const UnusablePath why = WhyUnusable(path);
    if (why == UnusablePath::No && WideFromUtf8Exactly(path, wide)) {
        wide = SystemPathForm(wide);
        return true;
    }
    reason = SystemMessage(why == UnusablePath::Empty ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME);
    return false;
}

std::optional<std::uint64_t> SizeOf(HANDLE handle)
{
    LARGE_INTEGER size;
    if (::GetFileType(handle) != FILE_TYPE_DISK || !::GetFileSizeEx(handle, &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

class WindowsInput final : public InputFile {
public:
    WindowsInput(Handle owned, HANDLE handle) : owned_(std::move(owned)), handle_(handle)
    {
        // Only a file's size says how much is coming: the rest of it from
        // where the handle stands (standard input may stand part-way).
        const std::optional<std::uint64_t> size = SizeOf(handle_);
        if (!size) return;
        LARGE_INTEGER at{};
        if (::SetFilePointerEx(handle_, LARGE_INTEGER{}, &at, FILE_CURRENT) && at.QuadPart > 0)
            start_ = static_cast<std::uint64_t>(at.QuadPart);
        total_ = *size > start_ ? *size - start_ : 0;
    }

    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override
    {
        const DWORD wanted = capacity > (1u << 30) ? (1u << 30) : static_cast<DWORD>(capacity);
        DWORD got = 0;
        if (!::ReadFile(handle_, buffer, wanted, &got, nullptr)) {
            const DWORD error = ::GetLastError();
            // The writing end of a pipe was closed, or a pipe's server
            // flushed and disconnected it: the end of the input.
            if (error != ERROR_BROKEN_PIPE && error != ERROR_PIPE_NOT_CONNECTED && error != ERROR_HANDLE_EOF) {
                error_ = error;
                return -1;
            }
        }
        read_ += got;
        if (got == 0 && Shrank()) {
            shrank_ = true;
            return -1;
        }
        return got;
    }
    std::optional<std::uint64_t> TotalBytes() const override { return total_; }
    FileIdentity Identity() const override { return IdentityOf(handle_); }
    std::string FailureReason() const override
    {
        return shrank_ ? "File shrank while it was read" : SystemMessage(error_);
    }

private:
    // A file now shorter than what was read from it, or that ended short of
    // its size and is now shorter than that, was cut while it was read (the
    // input is shared for writing): the page would end in a cut value.
    bool Shrank() const
    {
        if (!total_ || *total_ == 0) return false;
        const std::optional<std::uint64_t> size = SizeOf(handle_);
        return size && (*size < start_ + read_ || (read_ < *total_ && *size < start_ + *total_));
    }

    Handle owned_;
    HANDLE handle_;
    std::uint64_t start_ = 0;
    std::uint64_t read_ = 0;
    std::optional<std::uint64_t> total_;
    bool shrank_ = false;
    DWORD error_ = 0;
};

// Writes to a handle, keeping the error of the first failed write.
bool WriteAll(HANDLE handle, const char* bytes, std::size_t count, DWORD& error)
{
    while (count > 0) {
        const DWORD chunk = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!::WriteFile(handle, bytes, chunk, &written, nullptr) || written == 0) {
            error = written == 0 && ::GetLastError() == ERROR_SUCCESS ? ERROR_WRITE_FAULT : ::GetLastError();
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

// An output written where it is: standard output, or a device such as NUL.
class InPlaceOutput final : public OutputFile {
public:
    InPlaceOutput(Handle owned, HANDLE handle) : owned_(std::move(owned)), handle_(handle) {}
    bool Write(const char* bytes, std::size_t count) override { return WriteAll(handle_, bytes, count, error_); }
    FileIdentity Identity() const override { return IdentityOf(handle_); }
    bool Create() override { return true; }
    bool Commit() override
    {
        // A file on disk, as standard output can be, is flushed like any page.
        if (::GetFileType(handle_) == FILE_TYPE_DISK && !::FlushFileBuffers(handle_)) {
            error_ = ::GetLastError();
            return false;
        }
        return true;
    }
    void Discard() override {}
    std::string FailureReason() const override { return SystemMessage(error_); }

private:
    Handle owned_;
    HANDLE handle_;
    DWORD error_ = 0;
};

// The folder is everything up to the last separator; without one, a
// drive's own current folder ("C:name") is the drive. A colon anywhere
// else is in a name (a stream's, on NTFS).
std::wstring FolderOf(const std::wstring& path)
{
    const std::size_t cut = path.find_last_of(L"\\/");
    if (cut != std::wstring::npos) return path.substr(0, cut + 1);
    if (path.size() < 2 || path[1] != L':') return L"";
    const wchar_t drive = path[0];
    if ((drive >= L'A' && drive <= L'Z') || (drive >= L'a' && drive <= L'z')) return path.substr(0, 2);
    return L"";
}

// A file on disk, or a name not yet taken: the page goes to a temporary file
// beside it, renamed over it once whole and flushed.
class ReplacedOutput final : public OutputFile {
public:
    ReplacedOutput(std::wstring target, FileIdentity identity, DWORD attributes)
        : target_(std::move(target)), identity_(identity), attributes_(attributes)
    {
    }
    ~ReplacedOutput() override { Discard(); }

    FileIdentity Identity() const override { return identity_; }

    bool Create() override
    {
        const std::wstring folder = FolderOf(target_);
        return TakeTemporaryName(::GetCurrentProcessId(), [&](const std::string& name) {
            std::wstring temporary = folder + std::wstring(name.begin(), name.end()); // ASCII alone
            std::lock_guard lock(TemporaryFilesLock());
            if (!CreateMarked(temporary)) {
                error_ = ::GetLastError();
                return error_ == ERROR_FILE_EXISTS || error_ == ERROR_ALREADY_EXISTS ? NameTry::InUse
                                                                                      : NameTry::Failed;
            }
            temporary_ = std::move(temporary);
            RememberTemporaryFile(temporary_);
            return NameTry::Taken;
        });
    }

    bool Write(const char* bytes, std::size_t count) override { return WriteAll(file_.Get(), bytes, count, error_); }

    bool Commit() override
    {
        // The replaced file's attributes (hidden, archive, not indexed...)
        // go to the new one; a new name gets the usual ones.
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes_ != INVALID_FILE_ATTRIBUTES ? attributes_ & kKept : FILE_ATTRIBUTE_ARCHIVE;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        if (!::FlushFileBuffers(file_.Get()) ||
            !::SetFileInformationByHandle(file_.Get(), FileBasicInfo, &basic, sizeof basic)) {
            error_ = ::GetLastError();
            return false;
        }
        // From the mark's clearing to the move, a process ended by force
        // leaves the file: the two calls are next to each other.
        std::lock_guard lock(TemporaryFilesLock());
        if (!Unmark()) {
            error_ = ::GetLastError();
            return false;
        }
        const std::optional<DWORD> renamed = RenameOverTarget();
        if (renamed && *renamed != ERROR_SUCCESS) {
            error_ = *renamed;
            return false;
        }
        if (!renamed) {
            // No rename by handle here: moved by name once closed.
            constexpr DWORD kMove = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
            if (!file_.Close() || !::MoveFileExW(temporary_.c_str(), target_.c_str(), kMove)) {
                error_ = ::GetLastError();
                return false;
            }
        }
        file_.Close();
        ForgetTemporaryFile(temporary_);
        temporary_.clear();
        return true;
    }

    void Discard() override
    {
        file_.Close();
        if (temporary_.empty()) return;
        std::lock_guard lock(TemporaryFilesLock());
        ::DeleteFileW(temporary_.c_str());
        ForgetTemporaryFile(temporary_);
        temporary_.clear();
    }

    std::string FailureReason() const override { return SystemMessage(error_); }

private:
    // How the temporary file goes however the process ends (TerminateProcess,
    // taskkill /f) until Commit unmarks it.
    enum class Mark {
        None,
        // Created deleted on close, in the creating call itself, and unmarked
        // by FILE_DISPOSITION_FLAG_ON_CLOSE (Windows 10 and later, on NTFS).
        OnClose,
        // Where that flag cannot be cleared (older systems, Wine 8): created,
        // then marked by the disposition of the next call. A kill between the
        // two leaves the file.
        Disposition,
    };

    // With the lock held. False with the system's error.
    bool CreateMarked(const std::wstring& temporary)
    {
        // Shared for deletion, so that the control handler can remove it
        // while it is open.
        constexpr DWORD kAccess = GENERIC_WRITE | DELETE;
        file_ = Handle(::CreateFileW(temporary.c_str(), kAccess, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (file_.IsOpen()) {
            TemporaryFileMade();
            // Setting the mark it has tells whether it can be cleared later.
            if (SetDispositionEx(FILE_DISPOSITION_FLAG_DELETE)) {
                mark_ = Mark::OnClose;
                return true;
            }
            file_.Close(); // and the file with it
        } else if (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS) {
            return false;
        }
        file_ = Handle(::CreateFileW(temporary.c_str(), kAccess, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN, nullptr));
        if (!file_.IsOpen()) return false;
        // Where the file system will not mark it either, the control handler
        // and Discard still remove it.
        FILE_DISPOSITION_INFO disposition{TRUE};
        if (::SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition, sizeof disposition))
            mark_ = Mark::Disposition;
        return true;
    }

    bool Unmark()
    {
        bool unmarked = true;
        if (mark_ == Mark::OnClose) unmarked = SetDispositionEx(0);
        if (mark_ == Mark::Disposition) {
            FILE_DISPOSITION_INFO disposition{FALSE};
            unmarked = ::SetFileInformationByHandle(file_.Get(), FileDispositionInfo, &disposition,
                                                    sizeof disposition) != 0;
        }
        if (unmarked) mark_ = Mark::None;
        return unmarked;
    }

    // Sets (with FILE_DISPOSITION_FLAG_DELETE) or clears the mark of the
    // creating call, and only that.
    bool SetDispositionEx(DWORD deleted)
    {
        FILE_DISPOSITION_INFO_EX disposition{deleted | FILE_DISPOSITION_FLAG_ON_CLOSE};
        return ::SetFileInformationByHandle(file_.Get(), kFileDispositionInfoEx, &disposition, sizeof disposition) !=
               0;
    }

    // The page renamed over the output by its handle, replacing it with POSIX
    // semantics: a file that another program holds open with delete sharing
    // is replaced too, and that program keeps reading the old one. Nothing
    // where the system or file system has no such rename (before Windows 10
    // 1607, FAT, Wine 8), else the rename's error or ERROR_SUCCESS.
    std::optional<DWORD> RenameOverTarget()
    {
        const DWORD size = ::GetFullPathNameW(target_.c_str(), 0, nullptr, nullptr);
        std::wstring full(size, L'\0');
        const DWORD length = size == 0 ? 0 : ::GetFullPathNameW(target_.c_str(), size, full.data(), nullptr);
        if (length == 0 || length >= size) return std::nullopt;
        full.resize(length);
        const std::size_t bytes = full.size() * sizeof(wchar_t);
        // FILE_RENAME_INFO ends in the name, which runs past the structure.
        std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFO) + bytes + 7) / 8, 0);
        auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
        rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
        rename->RootDirectory = nullptr;
        rename->FileNameLength = static_cast<DWORD>(bytes);
        std::memcpy(rename->FileName, full.data(), bytes);
        if (::SetFileInformationByHandle(file_.Get(), kFileRenameInfoEx, rename,
                                         static_cast<DWORD>(buffer.size() * 8)))
            return ERROR_SUCCESS;
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION ||
            error == ERROR_CALL_NOT_IMPLEMENTED)
            return std::nullopt;
        return error;
    }

    std::wstring target_;
    FileIdentity identity_;
    DWORD attributes_;
    Handle file_;
    Mark mark_ = Mark::None;
    std::wstring temporary_;
    DWORD error_ = 0;
};

HANDLE StandardHandle(DWORD which, std::string& reason)
{
    const HANDLE handle = ::GetStdHandle(which);
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr) {
        reason = SystemMessage(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return handle;
}

} // namespace

std::unique_ptr<InputFile> OpenInput(const FileOperand& operand, std::string& reason)
{
    if (operand.IsStandard()) {
        const HANDLE handle = StandardHandle(STD_INPUT_HANDLE, reason);
        if (handle == nullptr) return nullptr;
        return std::make_unique<WindowsInput>(Handle(), handle);
    }
    std::wstring path;
    if (!ToWide(operand.Path(), path, reason)) return nullptr;
    // Others may go on reading, writing, renaming or deleting it meanwhile,
    // as on POSIX systems.
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.IsOpen()) {
        reason = SystemMessage(::GetLastError());
        return nullptr;
    }
    const HANDLE handle = file.Get();
    return std::make_unique<WindowsInput>(std::move(file), handle);
}

std::unique_ptr<OutputFile> FindOutput(const FileOperand& operand, std::string& reason)
{
    if (operand.IsStandard()) {
        const HANDLE handle = StandardHandle(STD_OUTPUT_HANDLE, reason);
        if (handle == nullptr) return nullptr;
        return std::make_unique<InPlaceOutput>(Handle(), handle);
    }
    std::wstring path;
    if (!ToWide(operand.Path(), path, reason)) return nullptr;

    // What is there now: nothing, a file on disk, or a device. Only what
    // could be written is replaced: a folder, a read-only file or one that
    // another program holds is refused, as on POSIX systems. (CON is opened
    // for writing alone, which makes it the console's output.)
    Handle existing(::CreateFileW(path.c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                  OPEN_EXISTING, 0, nullptr));
    if (!existing.IsOpen() && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        reason = SystemMessage(::GetLastError());
        return nullptr;
    }
    if (existing.IsOpen() && ::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
        // NUL, CON, a named pipe: written in place.
        const HANDLE handle = existing.Get();
        return std::make_unique<InPlaceOutput>(std::move(existing), handle);
    }
    // A colon in the file's own name names a stream of a file (NTFS's
    // out.html:stream). Refused now rather than once the page is written:
    // nothing renames a file over a stream, and writing the stream in place
    // would lose it on a failure.
    if (path.find(L':', FolderOf(path).size()) != std::wstring::npos) {
        reason = SystemMessage(ERROR_INVALID_NAME);
        return nullptr;
    }
    if (!existing.IsOpen())
        return std::make_unique<ReplacedOutput>(std::move(path), FileIdentity{}, INVALID_FILE_ATTRIBUTES);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(existing.Get(), &info)) {
        reason = SystemMessage(::GetLastError());
        return nullptr;
    }
    // The attribute is tested on its own too, as an administrator's open
    // may pass it by.
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
        reason = SystemMessage(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // The move over it needs to delete it: a program that holds it open
    // without sharing that, or a user who may not, is found now rather than
    // once the whole page is written.
    const Handle deletable(
        ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!deletable.IsOpen()) {
        reason = SystemMessage(::GetLastError());
        return nullptr;
    }
    return std::make_unique<ReplacedOutput>(std::move(path), IdentityOf(existing.Get()), info.dwFileAttributes);
}
