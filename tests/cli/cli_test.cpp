// The command-line converter as a shell user meets it: arguments in, exit
// status, standard output and standard error out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "page_text.h"
#include "temp_dir.h"

namespace {

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

Outcome RunConverter(const TempDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), VELVANE_CONVERT);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string outPath = dir.File(".stdout");
    const std::string errPath = dir.File(".stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), nullptr) == 0) ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath)};
}

TEST(CommandLine, ConvertsSilently)
{
    TempDir dir;
    // Paths are bytes: spaces, quotes, an ampersand and bytes that are not UTF-8.
    const std::string input = dir.File("my \"list\" & \xff.hotlist");
    const std::string output = dir.File("-page \xfe.html");
    WriteFile(input, "#URL\n\tNAME=a\n\tURL=b\n");
    const Outcome outcome = RunConverter(dir, {"--", input, output});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(output), page::Page(page::Link("b", "a")));
}

TEST(CommandLine, FailuresNameTheProgramAndTheReason)
{
    TempDir dir;
    WriteFile(dir.File("in"), "#URL\n");
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{dir.File("missing"), dir.File("out")}, "Can not open input file"},
        {{dir.File("in"), dir.File("no/out")}, "Can not open output file"},
        {{dir.File("in"), dir.File("in")}, "Input and output are the same file"},
        {{dir.File("in"), "/dev/full"}, "Can not write output file"},
        {{"/proc/self/mem", dir.File("out")}, "Can not read input file"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = RunConverter(dir, c.args);
        EXPECT_EQ(outcome.status, 1) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, std::string("velvane-convert: ") + c.message + "\n");
    }
}

TEST(CommandLine, UsageHelpAndVersion)
{
    TempDir dir;
    const std::string usage = "usage: velvane-convert INPUT OUTPUT\n";
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"one"}, {"one", "two", "three"}, {"--bogus", "a", "b"}, {"-x"}}) {
        const Outcome outcome = RunConverter(dir, wrong);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(usage), std::string::npos) << outcome.err;
    }

    const Outcome help = RunConverter(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u);
    EXPECT_EQ(help.err, "");

    const Outcome version = RunConverter(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velvane-convert " VELVANE_VERSION_TEXT "\n");
}

} // namespace
