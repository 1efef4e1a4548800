// The command-line converter as a shell user meets it: arguments and
// standard input in; exit status, standard output, standard error and files
// out.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "hotlists_in_encodings.h"
#include "page_text.h"
#include "temp_dir.h"

namespace {

// What one run of a program left behind, gathered after it has ended.
struct Outcome {
    // The exit status, or -1 where the program could not be started or was ended by a signal.
    int status;
    // Empty as well where standard output was closed or sent to a file the case named; such a file
    // is for the test itself to look at.
    std::string out;
    std::string err;
};

// Where the converter's standard input comes from and its standard output
// goes. Empty: /dev/null in, and a file this test reads back out.
struct Streams {
    // Paths, not contents.
    std::string in;
    std::string out;
    // Starts the program without descriptor 0 at all, which differs from an empty input: using it
    // fails with "Bad file descriptor". The path in is then ignored.
    bool closeIn = false;
    // The same for descriptor 1; out is then ignored and nothing is read back.
    bool closeOut = false;
};

// Runs the program that args name first.
Outcome RunProgram(const TempDir& dir, std::vector<std::string> args, const Streams& streams = {})
{
    // The pointers lead into the strings of args, which is this function's own copy and must stay
    // unchanged until the program has been started. The list ends with a null pointer, as
    // posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const std::string inPath = streams.in.empty() ? "/dev/null" : streams.in;
    // The two capture files lie in the test's folder under names that no case uses for its input
    // or page.
    const std::string outPath = streams.out.empty() ? dir.File(".stdout") : streams.out;
    const std::string errPath = dir.File(".stderr");
    // The child carries out these actions in the order they are added, before the program begins;
    // the descriptors of the test itself stay as they are.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.closeIn) {
        posix_spawn_file_actions_addclose(&actions, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    }
    // Appending, so that standard output can be a file that holds something.
    const int outFlags = streams.out.empty() ? O_WRONLY | O_CREAT | O_TRUNC : O_WRONLY | O_APPEND;
    // With O_APPEND a named output keeps its bytes, so a case can point it at the input file.
    // O_CREAT is absent there, so a named file has to exist already.
    if (streams.closeOut) {
        posix_spawn_file_actions_addclose(&actions, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), outFlags, 0644);
    }
    // The action names the descriptor to use, so standard error becomes 2 even where 0 or 1 was
    // closed and is free.
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid;
    int status = -1;
    // posix_spawn does not search PATH, so args must begin with a path. The null environment is an
    // empty one on Linux, which keeps the locale settings of whoever runs the tests away from the
    // converter. If the start fails, status stays -1, which does not count as a normal exit below.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), nullptr) == 0) ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            streams.out.empty() && !streams.closeOut ? ReadFile(outPath) : "",
            ReadFile(errPath)};
}

// Here args hold only what follows the program's name.
Outcome RunConverter(const TempDir& dir, std::vector<std::string> args, const Streams& streams = {})
{
    args.insert(args.begin(), VELVANE_CONVERT);
    return RunProgram(dir, std::move(args), streams);
}

// "{dir}" in a case stands for the test's folder.
std::string InDir(std::string text, const TempDir& dir)
{
    // The tables are written before a folder exists, so its path is put in at run time. The search
    // starts from the front after each replacement, and would not end if the path itself held
    // "{dir}"; 5 is the length of that mark.
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir.Path());
    return text;
}

// The smallest useful input: one link, whose name is a and whose address is b.
const std::string kHotlist = "#URL\n\tNAME=a\n\tURL=b\n";
// The helper takes the address first, the reverse of the order in the hotlist.
const std::string kPage = page::Page(page::Link("b", "a"));
// Errors in the command line are followed by this line and kTry; the help text begins with it.
const std::string kUsage = "Usage: velvane-convert [OPTION]... [--] INPUT OUTPUT\n";
const std::string kTry = "Try 'velvane-convert --help' for more information.\n";

// One row for each way of calling the program. A row gives the arguments and streams, and
// everything the run may leave behind is compared with it, so output or a message that is not
// expected fails the row too.
TEST(CommandLine, Conventions)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        // Left as {}, the program reads /dev/null and its output is captured.
        Streams streams;
        // 0 for success, 1 for an input or output that cannot be used, 2 for a command line that
        // is wrong.
        int status;
        std::string out; // "*" followed by text: output that begins with the text
        // The whole of standard error, with "{dir}" filled in; empty means that the program must
        // be silent.
        std::string err;
        // Empty means that {dir}/out must not exist, which also holds for rows that write their
        // page elsewhere.
        std::string page = ""; // what {dir}/out holds afterwards
    } cases[] = {
        {"file to file", {"{dir}/in", "{dir}/out"}, {}, 0, "", "", kPage},
        {"standard input to file", {"-", "{dir}/out"}, Streams{"{dir}/in", "", false}, 0, "", "", kPage},
        {"file to standard output", {"{dir}/in", "-"}, {}, 0, kPage, ""},
        {"standard input to standard output", {"-", "-"}, Streams{"{dir}/in", "", false}, 0, kPage, ""},
        {"-- before a path", {"--", "{dir}/in", "-"}, {}, 0, kPage, ""},

        {"missing input", {"{dir}/missing", "{dir}/out"}, {}, 1, "",
         "velvane-convert: {dir}/missing: Can not open input file: No such file or directory\n"},
        {"input is a folder", {"{dir}", "{dir}/out"}, {}, 1, "",
         "velvane-convert: {dir}: Can not open input file: Is a directory\n"},
        {"standard input closed", {"-", "{dir}/out"}, Streams{"", "", true}, 1, "",
         "velvane-convert: standard input: Can not open input file: Bad file descriptor\n"},
        // The input must not open as descriptor 1 and be taken for standard output.
        {"standard output closed, output a file", {"{dir}/in", "{dir}/out"}, Streams{"", "", false, true}, 0, "", "",
         kPage},
        {"standard output closed, output standard output", {"{dir}/in", "-"}, Streams{"", "", false, true}, 1, "",
         "velvane-convert: standard output: Can not open output file: Bad file descriptor\n"},
        {"standard output closed, output /dev/stdout", {"{dir}/in", "/dev/stdout"}, Streams{"", "", false, true}, 1,
         "", "velvane-convert: /dev/stdout: Can not open output file: Bad file descriptor\n"},
        {"a device read and written", {"/dev/null", "/dev/null"}, {}, 0, "", ""},
        {"output in a missing folder", {"{dir}/in", "{dir}/no/out"}, {}, 1, "",
         "velvane-convert: {dir}/no/out: Can not open output file: No such file or directory\n"},
        {"output is a folder", {"-", "{dir}"}, Streams{"{dir}/in", "", false}, 1, "",
         "velvane-convert: {dir}: Can not open output file: Is a directory\n"},
        {"same file", {"{dir}/in", "{dir}/./in"}, {}, 1, "",
         "velvane-convert: {dir}/./in: Input and output are the same file\n"},
        {"standard output appends to the input", {"-", "-"}, Streams{"{dir}/in", "{dir}/in", false}, 1, "",
         "velvane-convert: standard output: Input and output are the same file\n"},
        {"a name with a control character", {"{dir}/in", "{dir}/no/a\nb"}, {}, 1, "",
         "velvane-convert: '{dir}/no/a'$'\\n''b': Can not open output file: No such file or directory\n"},
        {"a name that is not UTF-8", {"{dir}/\xff\xfeno", "{dir}/out"}, {}, 1, "",
         "velvane-convert: '{dir}/'$'\\377\\376''no': Can not open input file: No such file or directory\n"},
        {"a name with a quote and a control character", {"{dir}/it's\x1b", "{dir}/out"}, {}, 1, "",
         "velvane-convert: '{dir}/it'\\''s'$'\\033': Can not open input file: No such file or directory\n"},
        {"a name in UTF-8", {"{dir}/caf\xc3\xa9 \"x\"", "{dir}/out"}, {}, 1, "",
         "velvane-convert: {dir}/caf\xc3\xa9 \"x\": Can not open input file: No such file or directory\n"},
        {"reading fails", {"/proc/self/mem", "{dir}/out"}, {}, 1, "",
         "velvane-convert: /proc/self/mem: Can not read input file: Input/output error\n"},
        {"full disk", {"{dir}/in", "/dev/full"}, {}, 1, "",
         "velvane-convert: /dev/full: Can not write output file: No space left on device\n"},
        {"standard output on a full disk", {"{dir}/in", "-"}, Streams{"", "/dev/full", false}, 1, "",
         "velvane-convert: standard output: Can not write output file: No space left on device\n"},

        {"no operands", {}, {}, 2, "", "velvane-convert: missing operands\n" + kUsage + kTry},
        {"one operand", {"{dir}/in"}, {}, 2, "", "velvane-convert: missing operand OUTPUT\n" + kUsage + kTry},
        {"three operands", {"a", "b", "c"}, {}, 2, "", "velvane-convert: extra operand 'c'\n" + kUsage + kTry},
        {"unknown option", {"--bogus", "a", "b"}, {}, 2, "",
         "velvane-convert: unrecognized option '--bogus'\n" + kUsage + kTry},
        {"short option", {"-x"}, {}, 2, "", "velvane-convert: unrecognized option '-x'\n" + kUsage + kTry},

        {"an unknown encoding", {"--input-encoding=klingon", "{dir}/in", "{dir}/out"}, {}, 2, "",
         "velvane-convert: invalid argument 'klingon' for '--input-encoding'\n" + kUsage + kTry},
        {"an encoding that is not read", {"--input-encoding=ISO-2022-JP", "{dir}/in", "{dir}/out"}, {}, 2, "",
         "velvane-convert: invalid argument 'ISO-2022-JP' for '--input-encoding'\n" + kUsage + kTry},
        {"an encoding option without its label", {"{dir}/in", "{dir}/out", "--input-encoding"}, {}, 2, "",
         "velvane-convert: option '--input-encoding' requires an argument\n" + kUsage + kTry},
        {"verbose", {"--verbose", "{dir}/in", "{dir}/out"}, {}, 0, "",
         "velvane-convert: {dir}/in: read as UTF-8: its names and URLs are ASCII\n", kPage},
        {"an encoding named in the next argument", {"--input-encoding", " SJIS", "--verbose", "-", "-"},
         Streams{"{dir}/in", "", false}, 0, kPage, "velvane-convert: standard input: read as Shift_JIS\n"},
        {"bytes as they are", {"--input-encoding=none", "--verbose", "{dir}/in", "-"}, {}, 0, kPage,
         "velvane-convert: {dir}/in: copied as bytes, without decoding\n"},
        {"verbose says nothing when the input does not open", {"--verbose", "{dir}/missing", "{dir}/out"}, {}, 1, "",
         "velvane-convert: {dir}/missing: Can not open input file: No such file or directory\n"},

        {"help", {"--help"}, {}, 0, "*" + kUsage, ""},
        {"version", {"--version"}, {}, 0,
         "*velvane-convert (Velvane) " VELVANE_VERSION_TEXT "\nCopyright (C) ", ""},
        {"help on a full disk", {"--help"}, Streams{"", "/dev/full", false}, 1, "",
         "velvane-convert: write error: No space left on device\n"},
        {"version on a full disk", {"--version"}, Streams{"", "/dev/full", false}, 1, "",
         "velvane-convert: write error: No space left on device\n"},
    };
    for (const auto& c : cases) {
        // A new folder for each row, so that a page left by one cannot pass for the page of the
        // next.
        TempDir dir;
        WriteFile(dir.File("in"), kHotlist);
        std::vector<std::string> args;
        for (const std::string& arg : c.args) args.push_back(InDir(arg, dir));
        // Stream paths may hold the mark as well. Where they are empty they stay empty and keep
        // their meaning of /dev/null or capture.
        const Streams streams{InDir(c.streams.in, dir), InDir(c.streams.out, dir), c.streams.closeIn,
                              c.streams.closeOut};
        const Outcome outcome = RunConverter(dir, args, streams);

        EXPECT_EQ(outcome.status, c.status) << c.what;
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // For --help, "*" is cut off and the output has to begin with the usage line, whatever
        // follows it.
        if (c.out.rfind('*', 0) == 0) {
            EXPECT_EQ(outcome.out.rfind(c.out.substr(1), 0), 0u) << c.what << ": " << outcome.out;
        } else {
            EXPECT_EQ(outcome.out, c.out) << c.what;
        }
        // Messages quote the path as it was given, so the expected text needs the same folder put
        // in.
        EXPECT_EQ(outcome.err, InDir(c.err, dir)) << c.what;
        if (!c.page.empty()) {
            EXPECT_EQ(ReadFile(dir.File("out")), c.page) << c.what;
        } else {
            EXPECT_FALSE(FileExists(dir.File("out"))) << c.what << ": nothing is written on failure";
        }
        // This matters most for the rows where input and output are one file: the converter has to
        // refuse before it truncates or appends to it.
        EXPECT_EQ(ReadFile(dir.File("in")), kHotlist) << c.what << ": the input stays as it was";
    }
}

// File names on Linux are bytes without an encoding, so a name that is not valid UTF-8 has to
// reach the system unchanged in both operands.
TEST(CommandLine, PathsAreBytes)
{
    TempDir dir;
    // Spaces, quotes, an ampersand, a leading dash and bytes that are not UTF-8.
    const std::string input = dir.File("my \"list\" & \xff.hotlist");
    const std::string output = dir.File("-page \xfe.html");
    WriteFile(input, kHotlist);
    // After "--" the arguments are operands, whatever they begin with.
    const Outcome outcome = RunConverter(dir, {"--", input, output});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    // The page is looked up under the very bytes that were passed, so a name altered on the way
    // would not be found.
    EXPECT_EQ(ReadFile(output), kPage);
}

TEST(CommandLine, LargeFilesAsSmallOnes)
{
    // A file this large is read, and its page written, in many of the
    // largest blocks: the page, the messages and the exit status are those
    // of a small one.
    TempDir dir;
    // The input and the links expected from it grow in one loop, so they agree entry by entry.
    std::string hotlist;
    std::string links;
    // The size is tested before each entry, so the last one carries the text to 3,000,000 bytes or
    // just past it.
    for (int i = 0; hotlist.size() < 3'000'000; ++i) {
        const std::string n = std::to_string(i);
        // Entry 7 is named "entry <7>" and its address ends in "?id=7&x"; in the page these become
        // "entry &lt;7&gt;" and "?id=7&amp;x". The carriage returns must not show up in either.
        // The escaped characters come in every entry, so some may fall near the edge of a block.
        hotlist += "#URL\r\n\tNAME=entry <" + n + ">\r\n\tURL=https://example.com/?id=" + n + "&x\r\n\r\n";
        links += page::Link("https://example.com/?id=" + n + "&amp;x", "entry &lt;" + n + "&gt;");
    }
    WriteFile(dir.File("in"), hotlist);
    const Outcome toFile = RunConverter(dir, {dir.File("in"), dir.File("out")});
    EXPECT_EQ(toFile.status, 0);
    EXPECT_EQ(toFile.err, "");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure, each of
    // them megabytes long.
    EXPECT_TRUE(ReadFile(dir.File("out")) == page::Page(links));

    // The same input once more, through a descriptor the program did not open itself.
    const Outcome toStdout = RunConverter(dir, {dir.File("in"), "-"});
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_TRUE(toStdout.out == page::Page(links));

    // Every write to /dev/full fails as on a full disk. With a page this long the failure can come
    // while input is still being converted, yet the message is the one a short page gets.
    const Outcome full = RunConverter(dir, {dir.File("in"), "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "velvane-convert: /dev/full: Can not write output file: No space left on device\n");
}

// Each language in each of its encodings, through a pipe: the page of the
// same hotlist in UTF-8, and --verbose names the encoding.
TEST(CommandLine, HotlistsInOtherEncodingsThroughAPipe)
{
    TempDir dir;
    for (const encoded::Language& language : encoded::Languages()) {
        const std::string hotlist = encoded::HotlistOf(language.names);
        WriteFile(dir.File("utf8"), hotlist);
        // The reference for this language: the page made from the UTF-8 file, against which each
        // of its encodings is held.
        const Outcome utf8 = RunConverter(dir, {dir.File("utf8"), "-"});
        for (const Encoding encoding : language.encodings) {
            WriteFile(dir.File("in"), encoded::Encode(hotlist, encoding));
            // The argument "sh" becomes $0, so the input is $1 and the converter $2; the quotes
            // keep paths with spaces whole. A pipeline's exit status is that of its last command,
            // so the status checked below is the converter's, not that of cat.
            const Outcome piped = RunProgram(
                dir, {"/bin/sh", "-c", "cat \"$1\" | \"$2\" --verbose - -", "sh", dir.File("in"), VELVANE_CONVERT});
            const std::string what = std::string(language.name) + " in " + std::string(EncodingName(encoding));
            EXPECT_EQ(piped.status, 0) << what;
            EXPECT_TRUE(piped.out == utf8.out) << what;
            // Searched for rather than compared whole, as the message may go on after the
            // encoding's name.
            EXPECT_NE(piped.err.find("standard input: read as " + std::string(EncodingName(encoding))), std::string::npos)
                << what << ": " << piped.err;
        }
    }
}

// A name whose one letter reads as well in Czech (windows-1250: ţ), Turkish
// (windows-1254: ş) as in others: the locale's language decides, and
// --verbose says so; a locale whose encoding reads it far worse, or none,
// leaves the guess to the text.
TEST(CommandLine, TheLocaleDecidesWhatTheNamesCannot)
{
    TempDir dir;
    // The literal is split after \xFE because a hexadecimal escape takes in every hex digit that
    // follows, and the "a" is one.
    WriteFile(dir.File("in"), "#URL\n\tNAME=Li\xFE" "a\n\tURL=https://example.com/\n");
    const struct {
        // A single assignment, handed to env as its first argument.
        const char* locale;
        // The name as the page should show it, in UTF-8: byte FE read as U+0163 or as U+015F.
        const char* name;
        // The part of the --verbose message that names both the encoding and the ground for
        // choosing it.
        const char* told;
    } cases[] = {
        {"LANG=cs_CZ.UTF-8", "Li\u0163a", "read as windows-1250, the locale's encoding"},
        {"LANG=tr_TR.UTF-8", "Li\u015Fa", "read as windows-1254, guessed"},
        {"LANG=ja_JP.UTF-8", "Li\u015Fa", "read as windows-1254, guessed"},
        {"LANG=C", "Li\u015Fa", "read as windows-1254, guessed"},
        {"LC_ALL=cs_CZ.ISO-8859-2", "Li\u0163a", "read as windows-1250, the locale's encoding"},
    };
    for (const auto& c : cases) {
        // RunProgram passes an empty environment, so the variable set by env is the only locale
        // setting the converter sees; an LC_ALL from outside would otherwise override LANG.
        const Outcome outcome = RunProgram(dir, {"/usr/bin/env", c.locale, VELVANE_CONVERT, "--verbose", dir.File("in"), "-"});
        EXPECT_EQ(outcome.status, 0) << c.locale;
        EXPECT_TRUE(outcome.out == page::Page(page::Link("https://example.com/", c.name))) << c.locale << ": " << outcome.out;
        EXPECT_NE(outcome.err.find(c.told), std::string::npos) << c.locale << ": " << outcome.err;
    }
}

// Checks that the parts a script writer relies on are present, without fixing the wording around
// them.
TEST(CommandLine, HelpListsTheExitStatuses)
{
    TempDir dir;
    const Outcome help = RunConverter(dir, {"--help"});
    // The line breaks before the numbers tie each status to the start of a line, so a digit
    // elsewhere in the text does not count.
    for (const char* line : {"Exit status:\n", "\n  0  ", "\n  1  ", "\n  2  ", "  --help ", "  --version "})
        EXPECT_NE(help.out.find(line), std::string::npos) << line;
}

} // namespace
