// The page replaces OUTPUT whole or not at all: success puts a complete page
// in place and keeps what the old file was; every failure leaves OUTPUT as it
// was and no temporary file behind.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "convert_hotlist.h"
#include "page_text.h"
#include "small_disk.h"
#include "temp_dir.h"

namespace {

const std::string kHotlist = "#URL\n\tNAME=new\n\tURL=https://example.com/\n";
const std::string kPage = page::Page(page::Link("https://example.com/", "new"));
const std::string kOldOutput = "an earlier page\n";

std::string LargeHotlist()
{
    std::string hotlist;
    for (int i = 0; i < 20000; ++i) hotlist += "#URL\n\tNAME=entry " + std::to_string(i) + "\n\tURL=https://example.com/\n";
    return hotlist;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::string LinkText(const std::string& path)
{
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    return length < 0 ? std::string() : std::string(target, static_cast<std::size_t>(length));
}

// Runs a conversion in a child process, for limits that must bind it alone.
ConvertResult ConvertInChild(const std::function<void()>& limit, const std::string& input, const std::string& output)
{
    const pid_t child = ::fork();
    if (child == 0) {
        limit();
        ::_exit(static_cast<int>(ConvertHotlist(input, output)));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? static_cast<ConvertResult>(WEXITSTATUS(status)) : ConvertResult::Ok;
}

class OutputReplacement : public ::testing::Test {
protected:
    TempDir dir;
    const std::string input = dir.File("in.hotlist");
    const std::string output = dir.File("out.html");
};

TEST_F(OutputReplacement, SuccessKeepsModeLinksAndLeavesNoTemporaryFile)
{
    WriteFile(input, kHotlist);
    WriteFile(output, kOldOutput);
    ::chmod(output.c_str(), 0640);
    ASSERT_EQ(::link(output.c_str(), dir.File("other-name.html").c_str()), 0);
    ::mkdir(dir.File("pages").c_str(), 0755);
    ASSERT_EQ(::symlink("pages/linked.html", dir.File("via-link.html").c_str()), 0);
    ASSERT_EQ(::symlink("via-link.html", dir.File("via-two-links.html").c_str()), 0);

    EXPECT_EQ(ConvertHotlist(input, output), ConvertResult::Ok);
    EXPECT_EQ(ReadFile(output), kPage);
    EXPECT_EQ(ModeOf(output), 0640u);
    // A second name of the old file is another file now, and keeps the old bytes.
    EXPECT_EQ(ReadFile(dir.File("other-name.html")), kOldOutput);

    // Links stay links; the file they end at gets the page, created if missing.
    EXPECT_EQ(ConvertHotlist(input, dir.File("via-two-links.html")), ConvertResult::Ok);
    EXPECT_EQ(LinkText(dir.File("via-two-links.html")), "via-link.html");
    EXPECT_EQ(LinkText(dir.File("via-link.html")), "pages/linked.html");
    EXPECT_EQ(ReadFile(dir.File("pages/linked.html")), kPage);

    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.hotlist", "other-name.html", "out.html", "pages",
                                                                   "via-link.html", "via-two-links.html"}));
    EXPECT_EQ(FolderEntries(dir.File("pages")), std::vector<std::string>{"linked.html"});
}

TEST_F(OutputReplacement, FailuresLeaveTheOutputAsItWas)
{
    WriteFile(input, LargeHotlist());
    const SmallDisk disk(dir.File("small"), 64 * 1024);
    const auto ignoreFileSizeSignal = [] { std::signal(SIGXFSZ, SIG_IGN); };
    const struct {
        const char* what;
        std::function<ConvertResult(const std::string& output)> convert;
        ConvertResult expected;
        bool onSmallDisk;
    } cases[] = {
        {"read error", [&](const std::string& out) { return ConvertHotlist("/proc/self/mem", out); },
         ConvertResult::InputNotRead, false},
        {"cancel", [&](const std::string& out) { return ConvertHotlist(input, out, [](auto, auto) { return false; }); },
         ConvertResult::Cancelled, false},
        {"write error at a file size limit",
         [&](const std::string& out) {
             return ConvertInChild(
                 [&] {
                     ignoreFileSizeSignal();
                     const struct rlimit size = {100000, 100000};
                     ::setrlimit(RLIMIT_FSIZE, &size);
                 },
                 input, out);
         },
         ConvertResult::OutputNotWritten, false},
        {"full disk", [&](const std::string& out) { return ConvertHotlist(input, out); }, ConvertResult::OutputNotWritten,
         true},
    };
    for (const auto& c : cases) {
        if (c.onSmallDisk && !disk.Mounted()) {
            std::printf("skipped \"%s\": no small file system can be mounted here\n", c.what);
            continue;
        }
        const std::string folder = c.onSmallDisk ? dir.File("small") : dir.Path();
        const std::string existing = folder + "/existing.html";
        WriteFile(existing, kOldOutput);
        const std::vector<std::string> before = FolderEntries(folder);

        EXPECT_EQ(c.convert(existing), c.expected) << c.what;
        EXPECT_EQ(ReadFile(existing), kOldOutput) << c.what;
        EXPECT_EQ(c.convert(folder + "/absent.html"), c.expected) << c.what;
        EXPECT_EQ(FolderEntries(folder), before) << c.what << ": nothing created, nothing left behind";
    }
}

TEST_F(OutputReplacement, OutputsThatCannotBeReplacedAreWrittenInPlace)
{
    WriteFile(input, kHotlist);
    EXPECT_EQ(ConvertHotlist(input, "/dev/null"), ConvertResult::Ok);
    // A pipe, read as the page is written.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_EQ(ConvertHotlist(input, "/proc/self/fd/" + std::to_string(fds[1])), ConvertResult::Ok);
    ::close(fds[1]);
    std::string piped(4096, '\0');
    piped.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::read(fds[0], piped.data(), piped.size()))));
    ::close(fds[0]);
    EXPECT_EQ(piped, kPage);
}

} // namespace
