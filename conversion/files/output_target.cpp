#include "output_target.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "temporary_files.h"

namespace {

constexpr int kMaxLinks = 40;
// Leaves room in a file name for the dot and the ".velvane-XXXXXX" around it.
constexpr std::size_t kMaxNameInTemporary = 200;
constexpr int kMaxAttempts = 100;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool InProc(const std::string& path)
{
    return path.rfind("/proc/", 0) == 0;
}

// Follows symbolic links to the path of the file they end at, which need not
// exist yet. Stops at /proc, whose names stand for open files, not places.
bool ResolveLinks(std::string path, std::string& resolved, bool& throughProc)
{
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        throughProc = throughProc || InProc(path);
        struct stat info;
        if (throughProc || ::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = path;
            return true;
        }
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) == sizeof target) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string next(target, static_cast<std::size_t>(length));
        path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
    }
    errno = ELOOP;
    return false;
}

// Six letters or digits, different for each call and each process.
std::string RandomSuffix()
{
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40) ^ counter.fetch_add(0x9E3779B97F4A7C15);
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, ' ');
    for (char& c : suffix) {
        c = kLetters[x % 62];
        x /= 62;
    }
    return suffix;
}

// Makes a rename in folder reach the disk. Nothing can be undone after the
// rename, so a failure here is not reported.
void SyncFolder(const std::string& folder)
{
    FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (handle.IsOpen()) (void)::fsync(handle.Get());
}

} // namespace

OutputTarget::Opening OutputTarget::Open(const std::string& path, const FileHandle& input)
{
    Discard();
    error_ = 0;
    target_.clear();
    regular_ = false;
    if (path.empty() || path.find('\0') != std::string::npos) {
        error_ = path.empty() ? ENOENT : EINVAL;
        return Opening::Failed;
    }
    struct stat inputInfo;
    if (::fstat(input.Get(), &inputInfo) != 0) {
        error_ = errno;
        return Opening::Failed;
    }
    std::string target;
    bool throughProc = false;
    if (!ResolveLinks(path, target, throughProc)) {
        error_ = errno;
        return Opening::Failed;
    }

    // Look before anything is created, so that nothing changes when the
    // output is the input under another name.
    struct stat outputInfo;
    const bool exists = ::stat(target.c_str(), &outputInfo) == 0;
    if (exists && SameFile(inputInfo, outputInfo)) return Opening::SameAsInput;
    // An open file such as standard output is added to, as the shell meant.
    if (throughProc) return OpenInPlace(path, inputInfo, exists && S_ISREG(outputInfo.st_mode) ? O_APPEND : 0);
    if (exists && !S_ISREG(outputInfo.st_mode)) return OpenInPlace(target, inputInfo, 0);
    // A file made read-only stays as it is, though its folder would let it be replaced.
    if (exists && ::access(target.c_str(), W_OK) != 0) {
        error_ = errno;
        return Opening::Failed;
    }
    const std::string name = NameOf(target);
    if (name.empty()) {
        error_ = EISDIR;
        return Opening::Failed;
    }

    if (CreateTemporary(FolderOf(target), name)) {
        target_ = target;
        regular_ = true;
        if (exists) {
            // The replacement keeps the old file's owner, where allowed, and its mode.
            if (::fchown(file_.Get(), outputInfo.st_uid, outputInfo.st_gid) != 0)
                (void)::fchown(file_.Get(), static_cast<uid_t>(-1), outputInfo.st_gid);
            (void)::fchmod(file_.Get(), outputInfo.st_mode & 07777);
        }
        return Opening::Opened;
    }
    // A folder that takes no new file still lets a writable file be rewritten.
    if (exists) return OpenInPlace(target, inputInfo, O_TRUNC);
    return Opening::Failed;
}

OutputTarget::Opening OutputTarget::OpenInPlace(const std::string& path, const struct stat& input, int flags)
{
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CLOEXEC | (flags & O_APPEND)));
    struct stat info;
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0) {
        error_ = errno;
        return Opening::Failed;
    }
    // Truncate only once the opened file is known not to be the input, so a
    // link swapped in after the first look cannot destroy it either.
    if (SameFile(input, info)) return Opening::SameAsInput;
    if ((flags & O_TRUNC) && S_ISREG(info.st_mode) && ::ftruncate(file.Get(), 0) != 0) {
        error_ = errno;
        return Opening::Failed;
    }
    file_ = std::move(file);
    target_ = path;
    regular_ = S_ISREG(info.st_mode);
    return Opening::Opened;
}

bool OutputTarget::CreateTemporary(const std::string& folder, const std::string& name)
{
    const std::string stem = folder + "/." + name.substr(0, kMaxNameInTemporary) + ".velvane-";
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        const std::string candidate = stem + RandomSuffix();
        // Remembered first, so that a signal at any moment after the file
        // exists still removes it.
        RememberTemporaryFile(candidate);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file_ = FileHandle(fd);
            temporary_ = candidate;
            return true;
        }
        error_ = errno;
        ForgetTemporaryFile(candidate);
        if (error_ != EEXIST) return false;
    }
    return false;
}

bool OutputTarget::Commit()
{
    if (!file_.IsOpen()) {
        error_ = EBADF;
        return false;
    }
    bool done = !regular_ || ::fsync(file_.Get()) == 0;
    if (done) done = file_.Close();
    if (done && !temporary_.empty()) done = ::rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!done) {
        error_ = errno;
        Discard();
        return false;
    }
    if (!temporary_.empty()) {
        ForgetTemporaryFile(temporary_);
        temporary_.clear();
        SyncFolder(FolderOf(target_));
    }
    return true;
}

void OutputTarget::Discard()
{
    file_.Close();
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
        ForgetTemporaryFile(temporary_);
        temporary_.clear();
    }
}
