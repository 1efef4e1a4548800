// The page replaces OUTPUT whole or not at all, on real file systems that the
// test makes itself: one row per case, each saying what becomes of OUTPUT and
// what is left in its folder. Rows that need root (a second user, a mount)
// or a tool are skipped, saying what is missing, where those are not to be had.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "convert_hotlist.h"
#include "page_text.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

// A hotlist of one link, so the whole expected page can be written down as kPage and compared byte
// for byte.
const std::string kHotlist = "#URL\n\tNAME=new\n\tURL=https://example.com/\n";
const std::string kPage = page::Page(page::Link("https://example.com/", "new"));
const std::string kOldOutput = "an earlier page\n";
// Serves as user id and as group id. chown, setuid and setgid take plain numbers, so those calls
// need no account of that name.
constexpr uid_t kNobody = 65534;

// Input for the rows that must run out of room or be caught halfway: about 3 MB, far above the 64
// KiB disk and the 100000-byte file size limit used below.
std::string LargeHotlist()
{
    std::string hotlist;
    // The loop is bounded by the size and not by i, so the last record is whole and the text ends
    // at or slightly above 3,000,000 bytes.
    for (int i = 0; hotlist.size() < 3'000'000; ++i)
        hotlist += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    return hotlist;
}

// Follows links, so for an OUTPUT that is a link this describes the file behind it. A failed stat
// is not reported: the result then stays all zero.
struct stat StatOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// Gives the text of the link itself, without following it. readlink adds no terminating null, so
// the string is built from the returned length; a path that is no link, or is gone, gives an empty
// string.
std::string LinkText(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Returns the raw bytes of the access list, good enough to compare for equality. A file without a
// list, and a file system without support for them, both give an empty string, so a caller must
// rule out empty before two equal results mean anything.
std::string Acl(const std::string& path)
{
    char value[4096];
    const ssize_t size = ::getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return size < 0 ? std::string() : std::string(value, static_cast<std::size_t>(size));
}

// What a row needs that may be missing here; empty when all is there. The
// set-up runs either way, and fails harmlessly without root.
std::string NeedsRoot(const char* forWhat)
{
    return ::geteuid() == 0 ? std::string() : std::string("needs root, for ") + forWhat;
}

// Where a row runs: OUTPUT is out.html in a folder of its own, beside the input.
struct Scene {
    // Declared first because the paths below are initialized from it, in order of declaration. It
    // is also destroyed last, after the disk that is mounted on a folder inside it.
    TempDir dir;
    std::string input = dir.File("in.hotlist");
    std::string folder = dir.File("pages");
    std::string output = folder + "/out.html";
    std::unique_ptr<SmallDisk> disk;
    ino_t oldFile = 0;
    // Filled in by a row's prepare and compared in its check, since both get the same Scene.
    std::string oldAcl;
    // One entry for each matching descriptor at each look, so the same file normally shows up many
    // times.
    std::vector<mode_t> temporaryModes;
    // The names from all looks together, OUTPUT's own included. A set, so a name seen at every
    // step counts once.
    std::set<std::string> seenBeside;

    // What the conversion has open in the folder, OUTPUT aside, and what the
    // folder shows meanwhile.
    void LookAtTheTemporaryFile()
    {
        // Each entry here is a link to an open file. For a file without a name the link text is
        // still a path in its folder, with a made-up name, so the prefix test below finds it too.
        for (const std::string& fd : FolderEntries("/proc/self/fd")) {
            // A descriptor closed since the listing, such as one used for the listing itself,
            // gives an empty text, which fails the prefix test.
            const std::string target = LinkText("/proc/self/fd/" + fd);
            // rfind from position 0 asks whether the target starts with the folder. The mode is
            // then read through the descriptor's link, which reaches the open file even when no
            // folder lists it.
            if (target.rfind(folder + "/", 0) == 0 && target != output)
                temporaryModes.push_back(StatOf("/proc/self/fd/" + fd).st_mode & 07777);
        }
        for (const std::string& name : FolderEntries(folder)) seenBeside.insert(name);
    }

    // Lets a second user reach the folder.
    void OpenToOthers() const { ::chmod(dir.Path().c_str(), 0755); }
    // The mount covers the folder, and with it the old OUTPUT written there before. A row must
    // check Mounted() afterwards and then write OUTPUT again.
    void Mount(std::size_t bytes, std::size_t inodes)
    {
        disk = std::make_unique<SmallDisk>(folder, bytes, inodes);
    }
};

// What OUTPUT is afterwards.
enum class Output {
    Kept,     // the old bytes, the same file
    Replaced, // the page, in a new file
    InPlace,  // the page, written into the same file
    Appended, // the old bytes and the page after them, the same file
    Created,  // the page, where there was no file
    Absent,   // still no file
};

using Convert = std::function<ConvertResult(Scene&, std::string& reason)>;

// The conversion as most rows want it: no progress callback, in this process, as this user.
ConvertResult Plain(Scene& scene, std::string& reason)
{
    return ConvertHotlist(scene.input, scene.output, {}, &reason);
}

// Converts in a child process, after setUp there: for what must bind the
// conversion alone (a user, a limit, a folder, a umask).
Convert InChild(std::function<void(Scene&)> setUp, Convert convert = Plain)
{
    // Both functions are captured by value, because the returned Convert is stored in a Row and
    // called long after InChild has returned.
    return [setUp, convert](Scene& scene, std::string& reason) {
        // The child answers in two ways: the reason goes through this pipe, the result through its
        // exit status.
        int channel[2];
        // No row that uses InChild expects Cancelled, so returning it makes the row fail.
        if (::pipe(channel) != 0) return ConvertResult::Cancelled;
        // The child works on a copy of the Scene. What it records there, such as temporaryModes,
        // is lost to the parent, so a row that needs it must judge it inside its convert function.
        // Changes to files are seen by both.
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(channel[0]);
            // A set-up that fails ends the child at once with 98 or 99, so that the conversion
            // does not run without the condition the row is about.
            setUp(scene);
            std::string why;
            // Afterwards the child leaves through _exit, which runs no destructors: the folder and
            // the mount belong to the parent's Scene, whose check still needs them.
            const ConvertResult result = convert(scene, why);
            (void)!::write(channel[1], why.data(), why.size());
            ::_exit(static_cast<int>(result));
        }
        ::close(channel[1]);
        // Drops the caller's "stale", so that what is compared is just what the child sent, even
        // if that is nothing.
        reason.clear();
        char buffer[256];
        // Reads until the end of the pipe, which comes when the child has exited, as the parent
        // has closed its own writing end. Reading before waitpid keeps a child with much to write
        // from blocking on a full pipe.
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) reason.append(buffer, static_cast<std::size_t>(n));
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit status is the number of the ConvertResult. A child ended by a signal has none
        // and counts as Cancelled.
        return WIFEXITED(status) ? static_cast<ConvertResult>(WEXITSTATUS(status)) : ConvertResult::Cancelled;
    };
}

// The order matters: once setuid has given up root, the process may no longer change its groups.
// Leaving root's extra groups in place could grant access that the rows expect to be refused.
void BecomeNobody(Scene&)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
}

// Has opening a file with no name fail, as on a file system without such
// files.
void RefuseNamelessFiles(Scene&)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    // A system call argument is 64 bits wide, but the filter loads 32 at a time. The flags are in
    // the low half, which lies 4 bytes further on where the high half comes first.
    constexpr std::size_t kFlagsLow = offsetof(struct seccomp_data, args[2]) + 4;
#else
    constexpr std::size_t kFlagsLow = offsetof(struct seccomp_data, args[2]);
#endif
    // Any call but openat jumps 4 ahead, to the last line, and is allowed. For openat the flags
    // are masked with O_TMPFILE and must equal it in full: O_TMPFILE contains the O_DIRECTORY bit,
    // so testing for any common bit would also refuse opening a folder. A plain O_DIRECTORY keeps
    // just that one bit, differs, and is allowed.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_openat, 0, 4),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlagsLow),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    // The length is counted in instructions, 7 here, not in bytes.
    struct sock_fprog program = {static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // No-new-privileges has to be set first: without it the kernel refuses a filter from a process
    // that lacks root's rights. The filter cannot be taken off again, which is why this runs in a
    // child.
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        ::_exit(98);
}

// Converts, looking at the temporary file at every step.
ConvertResult Looking(Scene& s, std::string& reason)
{
    // Returning true lets the conversion go on; the row that cancels returns false from the same
    // place.
    const auto look = [&s](auto, auto) {
        s.LookAtTheTemporaryFile();
        return true;
    };
    return ConvertHotlist(s.input, s.output, look, &reason);
}

// One case. The test calls prepare, then convert, compares result, reason, output and left, and
// calls check last, all on one Scene.
struct Row {
    const char* name;
    // Sets the scene up beyond the input and an old OUTPUT; returns what is
    // missing here for the row, or nothing.
    std::function<std::string(Scene&)> prepare;
    Convert convert;
    ConvertResult result;
    // Must match exactly. For a success it is empty, and as the test passes in "stale", the
    // conversion has to clear it.
    std::string reason;
    Output output;
    // Compared as a whole list, so the order of the names counts too.
    std::vector<std::string> left; // in OUTPUT's folder afterwards
    // What the fields above cannot express, such as modes and owners. Does nothing unless the row
    // gives one.
    std::function<void(Scene&)> check = [](Scene&) {};
};

// The prepare of rows that need no more than the input and the old OUTPUT; the empty string means
// nothing is missing.
std::string Nothing(Scene&)
{
    return {};
}

std::vector<Row> Rows()
{
    const std::vector<std::string> justOutput = {"out.html"};
    return {
        {"ReplacedWholeKeepingItsModeAndOtherNames",
         [](Scene& s) {
             ::chmod(s.output.c_str(), 0640);
             ::link(s.output.c_str(), (s.folder + "/other-name.html").c_str());
             // With a second hard link, writing into the old file would change both names. Only a
             // new file under OUTPUT's name leaves the other name with the old bytes.
             return std::string();
         },
         Plain, ConvertResult::Ok, "", Output::Replaced, {"other-name.html", "out.html"},
         [](Scene& s) {
             EXPECT_EQ(StatOf(s.output).st_mode & 07777, 0640u);
             EXPECT_EQ(ReadFile(s.folder + "/other-name.html"), kOldOutput);
         }},
        {"NewFileGetsTheModeOfANewFile",
         [](Scene& s) {
             ::unlink(s.output.c_str());
             // With no old file to copy a mode from, the umask decides: 0666 without the bits of
             // 027 is 0640, which the check expects.
             return std::string();
         },
         InChild([](Scene&) { ::umask(027); }), ConvertResult::Ok, "", Output::Created, justOutput,
         [](Scene& s) { EXPECT_EQ(StatOf(s.output).st_mode & 07777, 0640u); }},
        {"TemporaryFileIsPrivateAndNamelessUntilComplete",
         [](Scene& s) {
             ::chmod(s.output.c_str(), 0644);
             return std::string();
         },
         Looking, ConvertResult::Ok, "", Output::Replaced, justOutput,
         [](Scene& s) {
             // The loop below would pass with nothing to look at, so at least one look must have
             // found the temporary file.
             ASSERT_FALSE(s.temporaryModes.empty());
             for (const mode_t mode : s.temporaryModes) EXPECT_EQ(mode, 0600u);
             EXPECT_EQ(StatOf(s.output).st_mode & 07777, 0644u);
             // Just OUTPUT's name at every step: the temporary file was open, as the modes show,
             // but not listed in the folder.
             EXPECT_EQ(s.seenBeside, std::set<std::string>{"out.html"});
         }},
        {"FileSystemWithoutNamelessFilesGetsANamedTemporaryFile",
         [](Scene& s) {
             ::chmod(s.output.c_str(), 0644);
             return std::string();
         },
         InChild(RefuseNamelessFiles,
                 [](Scene& s, std::string& reason) {
                     // Looked at and judged here in the child, whose records do not reach the
                     // parent. The two names expected are OUTPUT and the temporary file.
                     const ConvertResult result = Looking(s, reason);
                     // Named, and as private as a nameless one.
                     const bool named = s.seenBeside.size() == 2 && !s.temporaryModes.empty() &&
                                        std::all_of(s.temporaryModes.begin(), s.temporaryModes.end(),
                                                    [](mode_t mode) { return mode == 0600; });
                     // Any result other than the expected Ok makes the row fail, so Cancelled
                     // stands for a temporary file that was missing, nameless or open to others.
                     return named ? result : ConvertResult::Cancelled;
                 }),
         ConvertResult::Ok, "", Output::Replaced, justOutput,
         [](Scene& s) { EXPECT_EQ(StatOf(s.output).st_mode & 07777, 0644u); }},
        {"OwnerAndGroupKept",
         [](Scene& s) {
             // Returns before the chown, which an ordinary user may not do.
             if (::geteuid() != 0) return NeedsRoot("a file of another user");
             ::chown(s.output.c_str(), kNobody, kNobody);
             return std::string();
         },
         Plain, ConvertResult::Ok, "", Output::Replaced, justOutput,
         [](Scene& s) {
             EXPECT_EQ(StatOf(s.output).st_uid, kNobody);
             EXPECT_EQ(StatOf(s.output).st_gid, kNobody);
         }},
        {"AccessListKept",
         [](Scene& s) {
             // An entry for a named user goes beyond what the mode bits can say, so the file
             // system has to store a real list, one that a new file would not have by itself.
             const std::string command = "setfacl -m u:nobody:--- '" + s.output + "' 2>/dev/null";
             if (::access("/usr/bin/setfacl", X_OK) != 0) return std::string("needs setfacl (the acl package)");
             if (std::system(command.c_str()) != 0) return std::string("needs access lists on " + s.folder);
             // Read back after the command, so the check compares with what was really stored.
             s.oldAcl = Acl(s.output);
             return std::string();
         },
         Plain, ConvertResult::Ok, "", Output::Replaced, justOutput,
         [](Scene& s) {
             EXPECT_FALSE(s.oldAcl.empty());
             EXPECT_EQ(Acl(s.output), s.oldAcl);
         }},
        {"LinkStaysALinkAndItsFileIsWritten",
         [](Scene& s) {
             ::unlink(s.output.c_str());
             ::mkdir(s.dir.File("elsewhere").c_str(), 0755);
             ::symlink("../elsewhere/linked.html", s.output.c_str());
             // The link dangles: its target's folder exists, the target does not. The test's
             // access call follows links, so OUTPUT counts as absent before and the row is
             // Created.
             return std::string();
         },
         Plain, ConvertResult::Ok, "", Output::Created, justOutput,
         [](Scene& s) {
             EXPECT_EQ(LinkText(s.output), "../elsewhere/linked.html");
             // The new file is the one entry, so no temporary file was left beside the link's
             // target either.
             EXPECT_EQ(FolderEntries(s.dir.File("elsewhere")), std::vector<std::string>{"linked.html"});
         }},
        {"PlantedLinkInAStickyFolderIsNotFollowed",
         [](Scene& s) {
             ::mkdir(s.dir.File("private").c_str(), 0700);
             // Holds the old bytes because the test reads through the link: Kept then means that
             // this file, not the link, is untouched.
             WriteFile(s.dir.File("private/important.conf"), kOldOutput);
             ::unlink(s.output.c_str());
             ::symlink(s.dir.File("private/important.conf").c_str(), s.output.c_str());
             ::chmod(s.folder.c_str(), 01777);
             ::lchown(s.output.c_str(), kNobody, kNobody);
             // As root, the set-up has made a link owned by neither the user converting nor the
             // folder's owner, in a sticky folder that all may write to. Root could open the
             // target, so the refusal has to come from who owns the link.
             return NeedsRoot("a link of another user");
         },
         Plain, ConvertResult::OutputNotOpened, std::strerror(EACCES), Output::Kept, justOutput,
         [](Scene& s) { EXPECT_EQ(FolderEntries(s.dir.File("private")), std::vector<std::string>{"important.conf"}); }},
        {"PlantedDanglingLinkInAStickyFolderIsNotFollowed",
         [](Scene& s) {
             ::mkdir(s.dir.File("private").c_str(), 0700);
             ::unlink(s.output.c_str());
             ::symlink(s.dir.File("private/created.conf").c_str(), s.output.c_str());
             ::chmod(s.folder.c_str(), 01777);
             ::lchown(s.output.c_str(), kNobody, kNobody);
             // The same link, but to a file that does not exist. Following it would create the
             // file, so the check wants the private folder empty.
             return NeedsRoot("a link of another user");
         },
         Plain, ConvertResult::OutputNotOpened, std::strerror(EACCES), Output::Absent, justOutput,
         [](Scene& s) { EXPECT_TRUE(FolderEntries(s.dir.File("private")).empty()); }},
        {"LinkOfTheStickyFoldersOwnerIsFollowed",
         [](Scene& s) {
             ::unlink(s.output.c_str());
             ::symlink("linked.html", s.output.c_str());
             ::chmod(s.folder.c_str(), 01777);
             ::chown(s.folder.c_str(), kNobody, kNobody);
             ::lchown(s.output.c_str(), kNobody, kNobody);
             // The link belongs to another user, but that user also owns the folder, and this is
             // what makes it acceptable.
             return NeedsRoot("a folder of another user");
         },
         Plain, ConvertResult::Ok, "", Output::Created, {"linked.html", "out.html"},
         [](Scene& s) { EXPECT_EQ(LinkText(s.output), "linked.html"); }},
        {"OwnLinkInAStickyFolderIsFollowed",
         [](Scene& s) {
             ::unlink(s.output.c_str());
             ::symlink("linked.html", s.output.c_str());
             ::chmod(s.folder.c_str(), 01777);
             ::chown(s.folder.c_str(), kNobody, kNobody);
             // The other way round: the folder is another user's, while the link keeps the owner
             // who runs the conversion.
             return NeedsRoot("a folder of another user");
         },
         Plain, ConvertResult::Ok, "", Output::Created, {"linked.html", "out.html"}},
        {"FileThisUserMayNotWriteIsLeftAlone",
         [](Scene& s) {
             // The child must be able to pass through the outer folder, or it would be refused
             // there and the row would pass for the wrong reason.
             s.OpenToOthers();
             ::chmod(s.output.c_str(), 0644);
             ::chown(s.folder.c_str(), kNobody, kNobody);
             // The second user owns the folder and so could put a new file in OUTPUT's place, yet
             // may not write the file itself. The file's own permission must decide.
             return NeedsRoot("a second user");
         },
         InChild(BecomeNobody), ConvertResult::OutputNotOpened, std::strerror(EACCES), Output::Kept, justOutput},
        {"FolderThatTakesNoNewFileHasTheFileWrittenInPlace",
         [](Scene& s) {
             s.OpenToOthers();
             ::chown(s.output.c_str(), kNobody, kNobody);
             // The reverse of the row before: the second user owns the file but cannot create
             // anything in the folder, so writing into the same file is the one way left.
             return NeedsRoot("a second user");
         },
         InChild(BecomeNobody), ConvertResult::Ok, "", Output::InPlace, justOutput},
        {"NoFreeInodeLeavesTheOutputUntouched",
         [](Scene& s) {
             // Room for the folder and OUTPUT, and not one more file.
             s.Mount(1 << 20, 2);
             if (!s.disk->Mounted()) return NeedsRoot("a tmpfs mount");
             // Takes the second of the two inodes; the folder has the first. The temporary file
             // then finds none, before any byte is written.
             WriteFile(s.output, kOldOutput);
             return std::string();
         },
         Plain, ConvertResult::OutputNotOpened, std::strerror(ENOSPC), Output::Kept, justOutput},
        {"FullDiskLeavesTheOutputUntouched",
         [](Scene& s) {
             // The input lies outside the mounted folder, so it takes no room on the small disk.
             WriteFile(s.input, LargeHotlist());
             // 64 << 10 is 65536 bytes, enough for the old OUTPUT but not for the page of a 3 MB
             // hotlist. The failure therefore comes during writing, not at opening.
             s.Mount(64 << 10, 0);
             if (!s.disk->Mounted()) return NeedsRoot("a tmpfs mount");
             WriteFile(s.output, kOldOutput);
             return std::string();
         },
         Plain, ConvertResult::OutputNotWritten, std::strerror(ENOSPC), Output::Kept, justOutput},
        {"PathAtTheLengthLimitIsReplacedWhole",
         [](Scene& s) {
             // Folders nested until OUTPUT's path is one byte short of PATH_MAX.
             const std::string name = "/out.html";
             // PATH_MAX counts the terminating null, so the longest path has one byte less. With
             // 4096 the folder's path must be 4095 - 9 = 4086 bytes long.
             const std::size_t length = PATH_MAX - 1 - name.size();
             while (s.folder.size() < length) {
                 // Each step is a slash and a name, never an empty one.
                 const std::size_t remaining = length - s.folder.size();
                 // One byte of what remains goes to the slash, and a name is at most 200 bytes,
                 // below the limit for one name.
                 std::size_t step = std::min<std::size_t>(remaining - 1, 200);
                 // A single byte left over would hold a slash and no name. With 202 remaining, a
                 // step of 200 would leave 1, so it becomes 199 and leaves 2: a slash and one
                 // letter.
                 if (remaining - step - 1 == 1) --step;
                 s.folder += "/" + std::string(step, 'd');
                 ::mkdir(s.folder.c_str(), 0755);
             }
             s.output = s.folder + name;
             WriteFile(s.output, kOldOutput);
             return s.output.size() == PATH_MAX - 1 ? "" : "needs folders that nest that deep";
         },
         Plain, ConvertResult::Ok, "", Output::Replaced, justOutput},
        {"LongestNameIsReplacedWhole",
         [](Scene& s) {
             ::unlink(s.output.c_str());
             // With the 5 bytes of ".html" the name is exactly NAME_MAX long, so a temporary name
             // made by adding to it would be refused.
             s.output = s.folder + "/" + std::string(NAME_MAX - 5, 'n') + ".html";
             WriteFile(s.output, kOldOutput);
             return std::string();
         },
         Plain, ConvertResult::Ok, "", Output::Replaced, {std::string(NAME_MAX - 5, 'n') + ".html"}},
        {"ReadErrorLeavesTheOutputUntouched", Nothing,
         [](Scene& s, std::string& reason) { return ConvertHotlist("/proc/self/mem", s.output, {}, &reason); },
         ConvertResult::InputNotRead, std::strerror(EIO), Output::Kept, justOutput},
        {"CancelLeavesTheOutputUntouched", Nothing,
         [](Scene& s, std::string& reason) {
             return ConvertHotlist(s.input, s.output, [](auto, auto) { return false; }, &reason);
         },
         ConvertResult::Cancelled, "", Output::Kept, justOutput},
        {"FileSizeLimitIsAWriteError",
         [](Scene& s) {
             WriteFile(s.input, LargeHotlist());
             return std::string();
         },
         InChild([](Scene&) {
             PrepareProcess();
             // The soft and the hard limit, in bytes. Going past the limit raises SIGXFSZ, which
             // by default ends the process; EFBIG is seen only where that signal does not kill.
             // Set in the child, the limit does not bind later rows.
             const struct rlimit size = {100000, 100000};
             ::setrlimit(RLIMIT_FSIZE, &size);
         }),
         ConvertResult::OutputNotWritten, std::strerror(EFBIG), Output::Kept, justOutput},
        {"InputThatShrinksWhileReadIsAReadError",
         [](Scene& s) {
             WriteFile(s.input, LargeHotlist());
             return std::string();
         },
         [](Scene& s, std::string& reason) {
             // Cuts the input down at each progress call and returns true when that worked, so the
             // conversion goes on and meets the early end itself. The input is large so that much
             // is still unread by then.
             const auto cut = [&s](auto, auto) { return ::truncate(s.input.c_str(), 100) == 0; };
             return ConvertHotlist(s.input, s.output, cut, &reason);
         },
         ConvertResult::InputNotRead, "File shrank while it was read", Output::Kept, justOutput},
        {"ProcSelfCwdIsAPlaceNotADescriptor", Nothing,
         InChild([](Scene&) {},
                 [](Scene& s, std::string& reason) {
                     // The current folder belongs to the whole process, so it is changed in the
                     // child alone.
                     if (::chdir(s.folder.c_str()) != 0) return ConvertResult::Cancelled;
                     // This path lies under /proc/self like a descriptor's, but leads to the
                     // ordinary OUTPUT, which must be replaced and not added to.
                     return ConvertHotlist(s.input, "/proc/self/cwd/out.html", {}, &reason);
                 }),
         ConvertResult::Ok, "", Output::Replaced, justOutput},
        {"OpenDescriptorIsAddedTo", Nothing,
         [](Scene& s, std::string& reason) {
             // Opened without O_TRUNC and without O_APPEND, so the old bytes stay and the position
             // is 0. The page lands after them only if the conversion moves to the end itself.
             const int fd = ::open(s.output.c_str(), O_WRONLY);
             const ConvertResult result = ConvertHotlist(s.input, "/dev/fd/" + std::to_string(fd), {}, &reason);
             ::close(fd);
             return result;
         },
         ConvertResult::Ok, "", Output::Appended, justOutput},
        {"DeviceIsWrittenInPlace", Nothing,
         [](Scene& s, std::string& reason) { return ConvertHotlist(s.input, "/dev/null", {}, &reason); },
         ConvertResult::Ok, "", Output::Kept, justOutput},
    };
}

// GoogleTest finds this by the type of its argument and prints the row's name in messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

class OutputReplacement : public ::testing::TestWithParam<Row> {};

TEST_P(OutputReplacement, Case)
{
    const Row& row = GetParam();
    Scene scene;
    WriteFile(scene.input, kHotlist);
    ::mkdir(scene.folder.c_str(), 0755);
    WriteFile(scene.output, kOldOutput);
    // Runs after the default files are there, so a row may remove or change them, and may even
    // point scene.output elsewhere. Everything below therefore reads the Scene again.
    const std::string missing = row.prepare(scene);
    if (!missing.empty()) GTEST_SKIP() << missing;
    // Taken after prepare, since that may have removed OUTPUT. A dangling link counts as not
    // there.
    const bool existed = ::access(scene.output.c_str(), F_OK) == 0;
    const ino_t oldFile = StatOf(scene.output).st_ino;

    std::string reason = "stale";
    EXPECT_EQ(row.convert(scene, reason), row.result);
    EXPECT_EQ(reason, row.reason);

    const bool exists = ::access(scene.output.c_str(), F_OK) == 0;
    const std::string bytes = exists ? ReadFile(scene.output) : std::string();
    // Inode numbers tell a rewritten file from a new one: a file made while the old one still
    // exists must have another number. Without the existence tests, two failed stats would compare
    // equal as 0.
    const bool sameFile = exists && existed && StatOf(scene.output).st_ino == oldFile;
    switch (row.output) {
    case Output::Kept:
        EXPECT_TRUE(sameFile);
        EXPECT_EQ(bytes, kOldOutput);
        break;
    case Output::Replaced:
        EXPECT_TRUE(existed && exists && !sameFile);
        EXPECT_EQ(bytes, kPage);
        break;
    case Output::InPlace:
        EXPECT_TRUE(sameFile);
        EXPECT_EQ(bytes, kPage);
        break;
    case Output::Appended:
        EXPECT_TRUE(sameFile);
        EXPECT_EQ(bytes, kOldOutput + kPage);
        break;
    case Output::Created:
        EXPECT_TRUE(!existed && exists);
        EXPECT_EQ(bytes, kPage);
        break;
    case Output::Absent:
        EXPECT_FALSE(exists);
        break;
    }
    // Checked for every row, failures included, so a temporary file left behind is caught whatever
    // became of OUTPUT.
    EXPECT_EQ(FolderEntries(scene.folder), row.left) << "what is left beside OUTPUT";
    row.check(scene);
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rows, OutputReplacement, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
