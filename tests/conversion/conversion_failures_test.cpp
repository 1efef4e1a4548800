// Every way a conversion can fail, and what it leaves in both files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "convert_hotlist.h"
#include "page_text.h"
#include "temp_dir.h"

namespace {

// Calls ConvertHotlist on files, folders, links and devices of a Linux system, and checks the
// result code together with what the files hold afterwards. The fixture supplies only paths in a
// temporary folder: neither the input nor the output exists until a test writes it. Several tests
// therefore convert once onto an old page, which must survive, and once to a new name, which must
// not appear.
const std::string kHotlist = "#URL\n\tNAME=kept\n\tURL=https://example.com/\n";
const std::string kOldOutput = "an earlier page\n";

// Owns the descriptor it is given and closes it at the end of the scope. Copying is deleted
// because two copies would close the same number twice.
struct FileHandle {
    explicit FileHandle(int opened) : fd(opened) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { ::close(fd); }
    int fd;
};

class ConversionFailure : public ::testing::Test {
protected:
    // Must stay declared first: members are initialised in this order, and both paths below are
    // built from it.
    TempDir dir;
    const std::string input = dir.File("in.hotlist");
    const std::string output = dir.File("out.html");
};

TEST_F(ConversionFailure, InputThatCannotBeOpenedLeavesTheOutputAlone)
{
    WriteFile(output, kOldOutput);
    ::mkdir(dir.File("folder").c_str(), 0755);
    // The view is given its length, 4, so the NUL stays in the path; a bare literal would end at
    // "in". The folder is a case of its own because a POSIX open for reading succeeds on it and
    // only the read fails.
    for (const std::string& missing : {dir.File("missing"), std::string(), dir.File("folder"), dir.File(std::string_view("in\0x", 4))}) {
        EXPECT_EQ(ConvertHotlist(missing, output), ConvertResult::InputNotOpened) << missing;
        EXPECT_EQ(ReadFile(output), kOldOutput);
        EXPECT_EQ(ConvertHotlist(missing, dir.File("new.html")), ConvertResult::InputNotOpened);
        EXPECT_FALSE(FileExists(dir.File("new.html")));
    }
}

TEST_F(ConversionFailure, OutputThatCannotBeCreated)
{
    WriteFile(input, kHotlist);
    ::mkdir(dir.File("folder").c_str(), 0755);
    for (const std::string& bad : {dir.File("no/such/folder/out.html"), dir.File("folder"), std::string()}) {
        EXPECT_EQ(ConvertHotlist(input, bad), ConvertResult::OutputNotOpened) << bad;
        EXPECT_EQ(ReadFile(input), kHotlist);
    }
    // Missing parent folders are not created on the way.
    EXPECT_FALSE(FileExists(dir.File("no")));
}

TEST_F(ConversionFailure, SameFileUnderAnyNameIsRefusedAndKept)
{
    WriteFile(input, kHotlist);
    ::mkdir(dir.File("sub").c_str(), 0755);
    ASSERT_EQ(::symlink(input.c_str(), dir.File("symlink").c_str()), 0);
    ASSERT_EQ(::link(input.c_str(), dir.File("hardlink").c_str()), 0);
    // Comparing path text would catch only the first spelling. Resolving paths still misses the
    // hard link, which is a full name of its own for the same file.
    const std::string spellings[] = {input, dir.File("./in.hotlist"), dir.File("sub/../in.hotlist"),
                                     dir.File("symlink"), dir.File("hardlink")};
    for (const std::string& same : spellings) {
        EXPECT_EQ(ConvertHotlist(input, same), ConvertResult::SameFile) << same;
        EXPECT_EQ(ConvertHotlist(dir.File("symlink"), same), ConvertResult::SameFile) << same;
        EXPECT_EQ(ReadFile(input), kHotlist);
    }
    // The same file through an open descriptor, which would be added to.
    const FileHandle opened(::open(input.c_str(), O_WRONLY | O_APPEND));
    EXPECT_EQ(ConvertHotlist(input, "/proc/self/fd/" + std::to_string(opened.fd)), ConvertResult::SameFile);
    EXPECT_EQ(ReadFile(input), kHotlist);

    // A link to a different file is an ordinary output.
    ASSERT_EQ(::symlink(output.c_str(), dir.File("to-output").c_str()), 0);
    // The output does not exist yet, so the link dangles. Reading the page by the target's own
    // name shows that the link was followed, not replaced.
    EXPECT_EQ(ConvertHotlist(input, dir.File("to-output")), ConvertResult::Ok);
    EXPECT_EQ(ReadFile(output), page::Page(page::Link("https://example.com/", "kept")));
}

TEST_F(ConversionFailure, WhatIsNotARegularFileCanBeReadAndWritten)
{
    // Nothing of a device is harmed by reading and writing it at once, as cat does.
    EXPECT_EQ(ConvertHotlist("/dev/null", "/dev/null"), ConvertResult::Ok);
}

TEST_F(ConversionFailure, FailuresComeWithTheSystemsReason)
{
    WriteFile(input, kHotlist);
    std::string reason = "stale";
    // /dev/full opens normally and fails each write with ENOSPC, so this gets past opening.
    EXPECT_EQ(ConvertHotlist(input, "/dev/full", {}, &reason), ConvertResult::OutputNotWritten);
    EXPECT_EQ(reason, std::strerror(ENOSPC));
    EXPECT_EQ(ReadFile(input), kHotlist);
    EXPECT_EQ(ConvertHotlist(dir.File("missing"), output, {}, &reason), ConvertResult::InputNotOpened);
    EXPECT_EQ(reason, std::strerror(ENOENT));
    EXPECT_EQ(ConvertHotlist(input, dir.File("no/such/out"), {}, &reason), ConvertResult::OutputNotOpened);
    EXPECT_EQ(reason, std::strerror(ENOENT));
    // The refusal has no system error behind it, so the ENOENT text of the call before must be
    // cleared.
    EXPECT_EQ(ConvertHotlist(input, input, {}, &reason), ConvertResult::SameFile);
    EXPECT_EQ(reason, "");
    EXPECT_EQ(ConvertHotlist(input, output, {}, &reason), ConvertResult::Ok);
    EXPECT_EQ(reason, "");
}

TEST_F(ConversionFailure, FailedReadIsReportedAndTheOutputKept)
{
    // Reading a process's memory from offset 0 fails with EIO: a real read error.
    WriteFile(output, kOldOutput);
    // The device file opens and fails only when read, so the old page survives only if the output
    // is not emptied before that.
    EXPECT_EQ(ConvertHotlist("/proc/self/mem", output), ConvertResult::InputNotRead);
    EXPECT_EQ(ReadFile(output), kOldOutput);
    EXPECT_EQ(ConvertHotlist("/proc/self/mem", dir.File("new.html")), ConvertResult::InputNotRead);
    EXPECT_FALSE(FileExists(dir.File("new.html")));
}

} // namespace
