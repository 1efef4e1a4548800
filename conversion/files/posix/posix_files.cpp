// The files of a conversion on a POSIX system: descriptors, links followed
// by the rules the kernel applies, and the output replaced by rename of a
// page that has no name until it is complete.
#include "posix_files.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "fd_streams.h"
#include "file_names.h"

namespace {

constexpr int kMaxLinks = 40;
constexpr const char* kAclAttribute = "system.posix_acl_access";

// A descriptor this code opened, closed when it goes out of scope.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = other.fd_;
            other.fd_ = -1;
        }
        return *this;
    }
    ~Descriptor() { Close(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // False if the system reports that written data was lost.
    bool Close()
    {
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        fd_ = -1;
        return result == 0 || errno == EINTR;
    }

private:
    int fd_ = -1;
};

FileIdentity IdentityOf(const struct stat& info)
{
    return {true, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_dev),
            static_cast<std::uint64_t>(info.st_ino)};
}

// A path that is bound to fail; errno tells why.
bool Unusable(const std::string& path)
{
    const UnusablePath why = WhyUnusable(path);
    if (why == UnusablePath::No) return false;
    errno = why == UnusablePath::Empty ? ENOENT : EINVAL;
    return true;
}

// The standard descriptor fd, unless it was closed when the program started.
bool StandardDescriptor(int fd)
{
    if (!StandardDescriptorWasClosed(fd)) return true;
    errno = EBADF;
    return false;
}

class PosixInput final : public InputFile {
public:
    PosixInput(Descriptor owned, int fd, const struct stat& info) : owned_(std::move(owned)), source_(fd), info_(info) {}
    std::ptrdiff_t ReadSome(char* buffer, std::size_t capacity) override { return source_.ReadSome(buffer, capacity); }
    std::optional<std::uint64_t> TotalBytes() const override { return source_.TotalBytes(); }
    FileIdentity Identity() const override { return IdentityOf(info_); }
    std::string FailureReason() const override { return source_.FailureReason(); }

private:
    Descriptor owned_;
    FdSource source_;
    struct stat info_;
};

std::unique_ptr<InputFile> OpenInputOrFail(const FileOperand& operand)
{
    Descriptor owned;
    int fd = STDIN_FILENO;
    if (operand.IsStandard()) {
        if (!StandardDescriptor(fd)) return nullptr;
    } else {
        if (Unusable(operand.Path())) return nullptr;
        owned = Descriptor(::open(operand.Path().c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (!owned.IsOpen()) return nullptr;
        fd = owned.Get();
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) return nullptr;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    return std::make_unique<PosixInput>(std::move(owned), fd, info);
}

// The names that stand for a descriptor the program already holds, as the
// shell opened it, rather than for a place in the file system.
bool NamesOpenDescriptor(const std::string& path, int& fd, bool& own)
{
    std::string number;
    own = true;
    if (path == "/dev/stdout") {
        number = "1";
    } else if (path.rfind("/dev/fd/", 0) == 0) {
        number = path.substr(8);
    } else if (path.rfind("/proc/", 0) == 0) {
        const std::size_t slash = path.find('/', 6);
        if (slash == std::string::npos || path.compare(slash, 4, "/fd/") != 0) return false;
        const std::string process = path.substr(6, slash - 6);
        if (process != "self") {
            if (process.empty() || process.find_first_not_of("0123456789") != std::string::npos) return false;
            own = process == std::to_string(::getpid());
        }
        number = path.substr(slash + 4);
    } else {
        return false;
    }
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return false;
    fd = std::stoi(number);
    return true;
}

// The mode a newly created file gets: 0666 less the umask. Read from the
// kernel, since setting the umask to read it would race other threads.
mode_t NewFileMode()
{
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status) != nullptr) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// Where the page goes: a name in a folder, or an open descriptor.
class PosixOutput final : public OutputFile {
public:
    bool Find(const FileOperand& operand);

    bool Write(const char* bytes, std::size_t count) override
    {
        FdSink sink(fd_);
        if (sink.Write(bytes, count)) return true;
        error_ = sink.Error();
        return false;
    }
    FileIdentity Identity() const override { return identity_; }
    bool Create() override;
    bool Commit() override;
    void Discard() override;
    std::string FailureReason() const override { return SystemReason(error_); }
    ~PosixOutput() override { Discard(); }

private:
    bool FindPlace(std::string path);
    bool Fail()
    {
        error_ = errno;
        return false;
    }
    // After a failed try at a temporary name, which errno tells of.
    NameTry Forget(const std::string& candidate)
    {
        error_ = errno;
        ForgetTemporaryFile(folder_.Get(), candidate.c_str());
        return error_ == EEXIST ? NameTry::InUse : NameTry::Failed;
    }
    bool CopyAttributes();
    bool CreateNameless();
    bool LinkIn();

    // The file written into: the temporary file, the output in place, or
    // standard output.
    int fd_ = -1;
    Descriptor owned_;
    // The folder and name of a replaceable output, and the file that now
    // holds that name, opened for writing, if there is one.
    Descriptor folder_;
    std::string name_;
    Descriptor existing_;
    struct stat existingInfo_ = {};
    std::string temporary_;
    // The temporary file has no name yet: LinkIn gives it one.
    bool nameless_ = false;
    bool inPlace_ = false;
    FileIdentity identity_;
    int error_ = 0;
};

bool PosixOutput::Find(const FileOperand& operand)
{
    if (operand.IsStandard()) {
        if (!StandardDescriptor(STDOUT_FILENO)) return Fail();
        fd_ = STDOUT_FILENO;
        inPlace_ = true;
        struct stat info;
        if (::fstat(fd_, &info) != 0) return Fail();
        identity_ = IdentityOf(info);
        return true;
    }
    if (Unusable(operand.Path())) return Fail();
    return FindPlace(operand.Path());
}

// Follows symbolic links to the file at their end, as the kernel would for
// this user with its link protection on: a link in a sticky folder that
// others may write is followed only if it belongs to this user or to the
// folder's owner. Links in the folders on the way are the kernel's own to
// follow. The file at the end must be one this user may open for writing.
bool PosixOutput::FindPlace(std::string path)
{
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        int fd = -1;
        bool own = false;
        if (NamesOpenDescriptor(path, fd, own)) {
            // Added to, as the shell opened it; a closed standard
            // descriptor stays closed.
            if (own && !StandardDescriptor(fd)) return Fail();
            owned_ = Descriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
            struct stat info;
            if (!owned_.IsOpen() || ::fstat(owned_.Get(), &info) != 0) return Fail();
            if (S_ISREG(info.st_mode) && ::fcntl(owned_.Get(), F_SETFL, O_APPEND) != 0) return Fail();
            fd_ = owned_.Get();
            inPlace_ = true;
            identity_ = IdentityOf(info);
            return true;
        }

        const std::size_t slash = path.rfind('/');
        const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        name_ = slash == std::string::npos ? path : path.substr(slash + 1);
        folder_ = Descriptor(::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder_.IsOpen()) return Fail();
        if (name_.empty() || name_ == "." || name_ == "..") {
            errno = EISDIR;
            return Fail();
        }
        struct stat info;
        if (::fstatat(folder_.Get(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // A new file, created by the rename.
            return errno == ENOENT || Fail();
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folderInfo;
            if (::fstat(folder_.Get(), &folderInfo) != 0) return Fail();
            const bool shared = (folderInfo.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
            if (shared && info.st_uid != ::geteuid() && info.st_uid != folderInfo.st_uid) {
                errno = EACCES;
                return Fail();
            }
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(folder_.Get(), name_.c_str(), target, sizeof target);
            if (length < 0) return Fail();
            if (length == 0 || static_cast<std::size_t>(length) == sizeof target) {
                errno = length == 0 ? ENOENT : ENAMETOOLONG;
                return Fail();
            }
            const std::string next(target, static_cast<std::size_t>(length));
            path = next.front() == '/' ? next : folderPath + "/" + next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            errno = EISDIR;
            return Fail();
        }
        // Opened by the kernel's own checks of this user, without truncating.
        existing_ = Descriptor(::openat(folder_.Get(), name_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        if (!existing_.IsOpen() || ::fstat(existing_.Get(), &existingInfo_) != 0) return Fail();
        identity_ = IdentityOf(existingInfo_);
        if (!S_ISREG(existingInfo_.st_mode)) {
            // A device, a pipe or a socket: written in place.
            owned_ = std::move(existing_);
            fd_ = owned_.Get();
            inPlace_ = true;
        }
        return true;
    }
    errno = ELOOP;
    return Fail();
}

// The descriptor's name under /proc, which links it in where linking by the
// descriptor itself needs a privilege.
std::string ProcName(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// A file with no name in the folder, so that nothing is left of it however
// the process ends (SIGKILL, a power cut), until LinkIn names it just before
// the rename. Not where the file system has no such files, or where /proc
// is missing to link one in by.
bool PosixOutput::CreateNameless()
{
    owned_ = Descriptor(::openat(folder_.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600));
    if (!owned_.IsOpen()) return false;
    if (::faccessat(AT_FDCWD, ProcName(owned_.Get()).c_str(), F_OK, 0) != 0) {
        owned_.Close();
        return false;
    }
    fd_ = owned_.Get();
    nameless_ = true;
    return true;
}

bool PosixOutput::LinkIn()
{
    return TakeTemporaryName(static_cast<std::uint64_t>(::getpid()), [this](const std::string& candidate) {
        RememberTemporaryFile(folder_.Get(), candidate.c_str());
        // By the descriptor where the kernel lets this process, else by its
        // name under /proc.
        if (::linkat(fd_, "", folder_.Get(), candidate.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST && ::linkat(AT_FDCWD, ProcName(fd_).c_str(), folder_.Get(), candidate.c_str(),
                                         AT_SYMLINK_FOLLOW) == 0)) {
            temporary_ = candidate;
            nameless_ = false;
            return NameTry::Taken;
        }
        return Forget(candidate);
    });
}

bool PosixOutput::Create()
{
    if (inPlace_) return true;
    if (CreateNameless()) return true;
    // Else a named one, which only SIGKILL or a power cut can leave behind.
    const bool created = TakeTemporaryName(static_cast<std::uint64_t>(::getpid()), [this](const std::string& candidate) {
        // Remembered first, so that a signal at any moment after the file
        // exists still removes it.
        RememberTemporaryFile(folder_.Get(), candidate.c_str());
        // Private until it is complete: only then does it get the output's
        // owner, mode and access list.
        owned_ = Descriptor(
            ::openat(folder_.Get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
        if (!owned_.IsOpen()) return Forget(candidate);
        temporary_ = candidate;
        fd_ = owned_.Get();
        return NameTry::Taken;
    });
    if (created) return true;
    // A folder that takes no new file still lets a writable file be
    // rewritten in place. Any other failure leaves the output untouched.
    if (error_ != EACCES || !existing_.IsOpen()) return false;
    if (::ftruncate(existing_.Get(), 0) != 0) return Fail();
    owned_ = std::move(existing_);
    fd_ = owned_.Get();
    inPlace_ = true;
    return true;
}

bool PosixOutput::CopyAttributes()
{
    if (!existing_.IsOpen()) return ::fchmod(fd_, NewFileMode()) == 0 || Fail();
    // The owner where this user may set it, else the group alone; then the
    // mode, which changing the owner may have cleared bits of.
    if (::fchown(fd_, existingInfo_.st_uid, existingInfo_.st_gid) != 0)
        (void)::fchown(fd_, static_cast<uid_t>(-1), existingInfo_.st_gid);
    if (::fchmod(fd_, existingInfo_.st_mode & 07777) != 0) return Fail();
    char acl[4096];
    const ssize_t size = ::fgetxattr(existing_.Get(), kAclAttribute, acl, sizeof acl);
    if (size < 0) return errno == ENODATA || errno == ENOTSUP || Fail();
    return ::fsetxattr(fd_, kAclAttribute, acl, static_cast<std::size_t>(size), 0) == 0 || Fail();
}

bool PosixOutput::Commit()
{
    if (inPlace_) {
        // Standard output is the shell's to close; a regular file goes to disk.
        if (identity_.regular && fd_ != STDOUT_FILENO && ::fsync(fd_) != 0) return Fail();
        return owned_.Close() || Fail();
    }
    if (!CopyAttributes() || ::fsync(fd_) != 0) return Fail();
    if (nameless_ && !LinkIn()) return false;
    if (!owned_.Close()) return Fail();
    if (::renameat(folder_.Get(), temporary_.c_str(), folder_.Get(), name_.c_str()) != 0) return Fail();
    ForgetTemporaryFile(folder_.Get(), temporary_.c_str());
    temporary_.clear();
    // Makes the rename reach the disk. Nothing can be undone after it, so a
    // failure here is not reported.
    const Descriptor folder(::openat(folder_.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen()) (void)::fsync(folder.Get());
    return true;
}

void PosixOutput::Discard()
{
    owned_.Close();
    if (!temporary_.empty()) {
        ::unlinkat(folder_.Get(), temporary_.c_str(), 0);
        ForgetTemporaryFile(folder_.Get(), temporary_.c_str());
        temporary_.clear();
    }
}

} // namespace

std::unique_ptr<InputFile> OpenInput(const FileOperand& operand, std::string& reason)
{
    std::unique_ptr<InputFile> input = OpenInputOrFail(operand);
    if (input == nullptr) reason = SystemReason(errno);
    return input;
}

std::unique_ptr<OutputFile> FindOutput(const FileOperand& operand, std::string& reason)
{
    auto output = std::make_unique<PosixOutput>();
    if (output->Find(operand)) return output;
    reason = output->FailureReason();
    return nullptr;
}
