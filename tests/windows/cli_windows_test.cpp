// velvane-convert.exe as a Windows user meets it, started by CreateProcessW:
// UTF-16 arguments in; exit status, standard output, standard error (UTF-8
// when redirected) and files out. The reasons are the system's own words,
// taken here from the same system.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "convert_hotlist.h"
#include "convert_streams.h"
#include "long_paths.h"
#include "memory_streams.h"
#include "temp_dir.h"
#include "wide_text.h"

namespace {

const std::string kHotlist = "#FOLDER\r\n\tNAME=Закладки\r\n#URL\r\n\tNAME=書籤 & <b>\r\n\tURL=http://example.com/?a=1&b=2\r\n-\r\n";

std::string PageOf(const std::string& hotlist)
{
    MemorySource source(hotlist);
    MemorySink sink;
    ConvertStreams(source, sink);
    return sink.Bytes();
}

struct Outcome {
    DWORD status = 0;
    std::string out;
    std::string err;
};

HANDLE Inheritable(const std::wstring& path, DWORD access, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         disposition, 0, nullptr);
}

// A converter started with its standard input as a pipe that the test
// writes into (input), and its standard output and error going to files in
// the system's temporary folder, outside the test's folder.
struct Running {
    HANDLE process = nullptr;
    HANDLE input = nullptr;
    HANDLE unread = nullptr; // the pipe's read end, to see what the converter has not taken yet
    std::string outPath;
    std::string errPath;
};

Running StartConverter(const std::vector<std::string>& args, const char* program = VELVANE_CONVERT)
{
    std::wstring command = L"\"" + WideFromUtf8(program) + L"\"";
    for (const std::string& arg : args) command += L" \"" + WideFromUtf8(arg) + L"\"";

    static TempDir streams;
    const std::wstring outPath = WideFromUtf8(streams.File("stdout"));
    const std::wstring errPath = WideFromUtf8(streams.File("stderr"));
    HANDLE out = Inheritable(outPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ::CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    ::SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Under a loaded Wine, starting a program fails once in a while with an
    // internal error (as the window tests have seen too); a few tries tell
    // that from a program that cannot start.
    bool started = false;
    DWORD error = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                   &process) != 0;
        if (!started) {
            error = ::GetLastError();
            std::printf("starting %s failed: %s\n", program, SystemMessage(error).c_str());
            ::Sleep(500);
        }
    }
    if (!started)
        ADD_FAILURE() << "cannot start " << program << ": " << SystemMessage(error);
    else
        ::CloseHandle(process.hThread);
    HANDLE unread = nullptr;
    ::DuplicateHandle(::GetCurrentProcess(), readEnd, ::GetCurrentProcess(), &unread, 0, FALSE, DUPLICATE_SAME_ACCESS);
    ::CloseHandle(readEnd);
    ::CloseHandle(out);
    ::CloseHandle(err);
    return {process.hProcess, writeEnd, unread, streams.File("stdout"), streams.File("stderr")};
}

// Waits for the converter to end, its input closed.
Outcome FinishConverter(Running& running)
{
    Outcome outcome;
    outcome.status = ~0u;
    if (running.input != nullptr) ::CloseHandle(running.input);
    if (running.unread != nullptr) ::CloseHandle(running.unread);
    if (running.process != nullptr) {
        ::WaitForSingleObject(running.process, INFINITE);
        ::GetExitCodeProcess(running.process, &outcome.status);
        ::CloseHandle(running.process);
    }
    outcome.out = ReadFile(running.outPath);
    outcome.err = ReadFile(running.errPath);
    return outcome;
}

// Runs the converter with args (UTF-8), standard input fed from in.
Outcome RunConverter(const std::vector<std::string>& args, const std::string& in = {})
{
    Running running = StartConverter(args);
    // Fed on a thread of its own, so that a large input cannot block both.
    std::thread feeder([&] {
        DWORD written = 0;
        if (!in.empty()) ::WriteFile(running.input, in.data(), static_cast<DWORD>(in.size()), &written, nullptr);
        ::CloseHandle(running.input);
        running.input = nullptr;
    });
    if (running.process != nullptr) ::WaitForSingleObject(running.process, INFINITE);
    // With its last reader gone, a write still waiting on the pipe fails: a
    // converter that ended early does not keep the feeder waiting.
    ::CloseHandle(running.unread);
    running.unread = nullptr;
    feeder.join();
    return FinishConverter(running);
}

std::string Message(const std::string& file, const std::string& what, DWORD error = ERROR_SUCCESS)
{
    return "velvane-convert: " + file + ": " + what + (error != ERROR_SUCCESS ? ": " + SystemMessage(error) : "") +
           "\n";
}

DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(WideFromUtf8(path).c_str());
}

// Each failing case: what is in the folder first, the operands ("{dir}"
// stands for the folder), the message, and what the folder must still hold.
struct FailureCase {
    const char* name;
    std::vector<std::string> operands;
    const char* file;
    const char* what;
    DWORD error;
};

std::string Expand(std::string text, const std::string& dir)
{
    for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

std::string Backslashed(std::string path)
{
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Nothing is created or changed when the converter refuses or fails to open:
// no output, no temporary file, the existing files as they were.
TEST_P(Failures, LeaveTheFolderAsItWas)
{
    const FailureCase& c = GetParam();
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("Закладки.adr"), kHotlist);
    WriteFile(dir.File("old.html"), "old page");
    ::CreateDirectoryW(WideFromUtf8(dir.File("folder")).c_str(), nullptr);
    WriteFile(dir.File("read-only.html"), "kept");
    ::SetFileAttributesW(WideFromUtf8(dir.File("read-only.html")).c_str(), FILE_ATTRIBUTE_READONLY);
    // Held by another program that lets others read and write it, not
    // delete or replace it.
    WriteFile(dir.File("held.html"), "held");
    const HANDLE held = ::CreateFileW(WideFromUtf8(dir.File("held.html")).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto before = FolderEntries(dir.Path());

    std::vector<std::string> operands;
    for (const std::string& operand : c.operands) operands.push_back(Expand(operand, dir.Path()));
    const Outcome outcome = RunConverter(operands);

    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.err, Message(Expand(c.file, dir.Path()), c.what, c.error));
    EXPECT_EQ(FolderEntries(dir.Path()), before);
    EXPECT_EQ(ReadFile(dir.File("old.html")), "old page");
    EXPECT_EQ(ReadFile(dir.File("read-only.html")), "kept");
    ::CloseHandle(held);
    EXPECT_EQ(ReadFile(dir.File("held.html")), "held");
    ::SetFileAttributesW(WideFromUtf8(dir.File("read-only.html")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

constexpr const char* kNotOpenedIn = "Can not open input file";
constexpr const char* kNotOpenedOut = "Can not open output file";
constexpr const char* kSame = "Input and output are the same file";

INSTANTIATE_TEST_SUITE_P(
    Cases, Failures,
    ::testing::Values(
        FailureCase{"MissingInput", {"{dir}/missing.adr", "{dir}/new.html"}, "{dir}/missing.adr", kNotOpenedIn,
                    ERROR_FILE_NOT_FOUND},
        FailureCase{"MissingInputNamedInCyrillic", {"{dir}/Нет.adr", "{dir}/new.html"}, "{dir}/Нет.adr", kNotOpenedIn,
                    ERROR_FILE_NOT_FOUND},
        FailureCase{"MissingFolder", {"{dir}/in.adr", "{dir}/no-such-folder/new.html"},
                    "{dir}/no-such-folder/new.html", kNotOpenedOut, ERROR_PATH_NOT_FOUND},
        FailureCase{"InputIsAFolder", {"{dir}/folder", "{dir}/new.html"}, "{dir}/folder", kNotOpenedIn,
                    ERROR_ACCESS_DENIED},
        FailureCase{"OutputIsAFolder", {"{dir}/in.adr", "{dir}/folder"}, "{dir}/folder", kNotOpenedOut,
                    ERROR_ACCESS_DENIED},
        FailureCase{"ReadOnlyOutput", {"{dir}/in.adr", "{dir}/read-only.html"}, "{dir}/read-only.html", kNotOpenedOut,
                    ERROR_ACCESS_DENIED},
        FailureCase{"HeldOutput", {"{dir}/in.adr", "{dir}/held.html"}, "{dir}/held.html", kNotOpenedOut,
                    ERROR_SHARING_VIOLATION},
        // A stream of a file, whether the file or the stream is there or not
        // (Wine would make "old.html:stream" a file of its own).
        FailureCase{"StreamOfTheOutput", {"{dir}/in.adr", "{dir}/old.html:stream"}, "{dir}/old.html:stream",
                    kNotOpenedOut, ERROR_INVALID_NAME},
        FailureCase{"StreamOfANewName", {"{dir}/in.adr", "{dir}/new.html:stream:$DATA"},
                    "{dir}/new.html:stream:$DATA", kNotOpenedOut, ERROR_INVALID_NAME},
        FailureCase{"SameName", {"{dir}/old.html", "{dir}/old.html"}, "{dir}/old.html", kSame, ERROR_SUCCESS},
        FailureCase{"SameFileInOtherCase", {"{dir}/old.html", "{dir}/OLD.HTML"}, "{dir}/OLD.HTML", kSame,
                    ERROR_SUCCESS},
        FailureCase{"SameFileThroughItsFolder", {"{dir}/old.html", "{dir}/folder/../old.html"},
                    "{dir}/folder/../old.html", kSame, ERROR_SUCCESS},
        FailureCase{"SameFileInCyrillic", {"{dir}/Закладки.adr", "{dir}/закладки.ADR"}, "{dir}/закладки.ADR", kSame,
                    ERROR_SUCCESS}),
    [](const ::testing::TestParamInfo<FailureCase>& param) { return std::string(param.param.name); });

// Backslashes, as Windows users type paths, name the same file as slashes.
TEST(SameFile, ByBackslashesAHardLinkAndAnotherDrive)
{
    TempDir dir;
    const std::string input = dir.File("in.adr");
    WriteFile(input, kHotlist);
    const std::string link = dir.File("link.adr");
    ASSERT_TRUE(::CreateHardLinkW(WideFromUtf8(link).c_str(), WideFromUtf8(input).c_str(), nullptr))
        << SystemMessage(::GetLastError());
    std::vector<std::string> spellings = {Backslashed(input), link};

    // The same folder on another drive. Under Wine, C: lies inside the Wine
    // prefix and Z: is the root of the Unix file system, so the file has a
    // second spelling there, as a mapped drive would give it on Windows.
    using UnixName = char*(__cdecl*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    std::string otherDrive;
    if (unixName != nullptr) {
        char* name = unixName(WideFromUtf8(input).c_str());
        if (name != nullptr) otherDrive = "Z:" + Backslashed(name);
        ::HeapFree(::GetProcessHeap(), 0, name);
    }
    if (!otherDrive.empty()) spellings.push_back(otherDrive);

    for (const std::string& output : spellings) {
        const Outcome outcome = RunConverter({input, output});
        EXPECT_EQ(outcome.status, 1u) << output;
        EXPECT_EQ(outcome.err, Message(output, kSame)) << output;
        EXPECT_EQ(ReadFile(input), kHotlist) << output;
    }
    if (otherDrive.empty()) std::printf("not under Wine: the other drive was not tried\n");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", "link.adr"}));
}

TEST(Output, ReplacesAFileWholeKeepingItsAttributes)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("out.html"), "old page");
    ::SetFileAttributesW(WideFromUtf8(dir.File("out.html")).c_str(), FILE_ATTRIBUTE_HIDDEN);

    const Outcome outcome = RunConverter({dir.File("in.adr"), dir.File("out.html")});
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(dir.File("out.html")), PageOf(kHotlist));
    EXPECT_NE(Attributes(dir.File("out.html")) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", "out.html"}));
}

// Names in any script, by drive path and backslashes, as input and output.
TEST(Output, NamesInOtherScripts)
{
    TempDir dir;
    const std::string input = Backslashed(dir.File("Закладки.adr"));
    WriteFile(input, kHotlist);
    const std::string output = Backslashed(dir.File("書籤.html"));

    const Outcome outcome = RunConverter({input, output});
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(output), PageOf(kHotlist));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"Закладки.adr", "書籤.html"}));
}

// A name of 255 characters, the most one can have, leaves no room for a
// temporary name grown from it.
TEST(Output, TheLongestNameIsReplacedWhole)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    const std::string name = std::string(250, 'n') + ".html";
    WriteFile(dir.File(name), "old page");

    const Outcome outcome = RunConverter({dir.File("in.adr"), dir.File(name)});
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(ReadFile(dir.File(name)), PageOf(kHotlist));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", name}));
}

// Paths past the old limit of 260 characters: given to the system in the
// \\?\ form, so that they work whether or not Windows has long paths turned on.
TEST(Names, LongPathsTakeTheSystemsOwnForm)
{
    const std::wstring deep = L"C:\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b') + L"\\page.html";
    const struct {
        std::wstring given, form;
    } rows[] = {
        {L"C:\\short\\page.html", L"C:\\short\\page.html"},
        {L"NUL", L"NUL"},
        {deep, L"\\\\?\\" + deep},
        {L"C:/" + std::wstring(120, L'a') + L"/./x/../" + std::wstring(120, L'b') + L"/page.html", L"\\\\?\\" + deep},
        {L"\\\\server\\share\\" + std::wstring(250, L'c'), L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L'c')},
        {L"\\\\?\\C:\\" + std::wstring(300, L'd'), L"\\\\?\\C:\\" + std::wstring(300, L'd')},
    };
    for (const auto& row : rows) EXPECT_EQ(Utf8FromWide(SystemPathForm(row.given)), Utf8FromWide(row.form));
}

// A page in a folder whose path is about 300 characters long, made long on
// purpose whatever the test's own folder: replaced whole, nothing left.
// The names in a folder, by the system's own calls: the C++ library's
// listing cannot open a folder past the old limit.
std::vector<std::string> LongFolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((SystemPathForm(WideFromUtf8(folder)) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return {"(cannot list " + folder + ")"};
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8FromWide(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(Output, InAFolderPastTheOldLimit)
{
    const auto inSystemForm = [](const std::string& path) { return Utf8FromWide(SystemPathForm(WideFromUtf8(path))); };
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    std::string folder = dir.Path();
    while (folder.size() < 290) {
        folder += "\\" + std::string(40, 'f');
        ASSERT_TRUE(::CreateDirectoryW(WideFromUtf8(inSystemForm(folder)).c_str(), nullptr)) << folder;
    }
    const std::string output = folder + "\\page.html";
    for (const char* old : {"", "old page"}) {
        if (*old != 0) WriteFile(inSystemForm(output), old);
        const Outcome outcome = RunConverter({dir.File("in.adr"), output});
        EXPECT_EQ(outcome.status, 0u);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(ReadFile(inSystemForm(output)), PageOf(kHotlist));
        EXPECT_EQ(LongFolderEntries(folder), (std::vector<std::string>{"page.html"}));
    }
}

TEST(Output, DevicesAreWrittenInPlace)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    for (const char* device : {"NUL", "nul", "\\\\.\\NUL"}) {
        const Outcome outcome = RunConverter({dir.File("in.adr"), device});
        EXPECT_EQ(outcome.status, 0u) << device;
        EXPECT_EQ(outcome.err, "") << device;
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr"}));
}

// A stream is refused before the input is read: the converter ends with
// every byte it was given still in its pipe.
TEST(Output, AStreamIsRefusedBeforeAnyByteIsRead)
{
    TempDir dir;
    WriteFile(dir.File("out.html"), "old page");
    Running running = StartConverter({"-", dir.File("out.html:stream")});
    ASSERT_NE(running.process, nullptr);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(running.input, kHotlist.data(), static_cast<DWORD>(kHotlist.size()), &written, nullptr));
    // Until it ends, or takes a byte (it would then wait for the pipe's end).
    DWORD unread = written;
    while (::WaitForSingleObject(running.process, 2) == WAIT_TIMEOUT &&
           ::PeekNamedPipe(running.unread, nullptr, 0, nullptr, &unread, nullptr) && unread == written) {
    }
    ::PeekNamedPipe(running.unread, nullptr, 0, nullptr, &unread, nullptr);
    const Outcome outcome = FinishConverter(running);
    EXPECT_EQ(unread, written);
    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.err, Message(dir.File("out.html:stream"), kNotOpenedOut, ERROR_INVALID_NAME));
    EXPECT_EQ(ReadFile(dir.File("out.html")), "old page");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.html"});
}

// Renames from over to, by the handle of from, as the converter's move does
// where the system has POSIX renames: 0 or the system's error.
DWORD PosixRename(const std::string& from, const std::string& to)
{
    const HANDLE file = ::CreateFileW(WideFromUtf8(from).c_str(), DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
    if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
    const std::wstring name = WideFromUtf8(to);
    std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t) + 7) / 8, 0);
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    rename->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(rename->FileName, name.data(), rename->FileNameLength);
    constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
    const DWORD error = ::SetFileInformationByHandle(file, kFileRenameInfoEx, rename,
                                                     static_cast<DWORD>(buffer.size() * 8))
                            ? ERROR_SUCCESS
                            : ::GetLastError();
    ::CloseHandle(file);
    return error;
}

// An OUTPUT that another program holds open, letting others delete it: the
// page replaces it where the system renames with POSIX semantics (and that
// program still reads the old page), else the move fails as it always did,
// after the conversion, leaving OUTPUT as it was and nothing beside it.
TEST(Output, HeldWithDeleteSharingIsReplacedWhereTheSystemAllows)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("out.html"), "old page");
    const HANDLE held = ::CreateFileW(WideFromUtf8(dir.File("out.html")).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    // What this system does with such a rename, asked of it beside.
    TempDir probe;
    WriteFile(probe.File("from"), "new");
    WriteFile(probe.File("to"), "old");
    const HANDLE probeHeld = ::CreateFileW(WideFromUtf8(probe.File("to")).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, 0, nullptr);
    const DWORD probed = PosixRename(probe.File("from"), probe.File("to"));
    ::CloseHandle(probeHeld);
    std::printf("a file held with delete sharing, renamed over with POSIX semantics: %s\n",
                probed == ERROR_SUCCESS ? "replaced" : SystemMessage(probed).c_str());

    const Outcome outcome = RunConverter({dir.File("in.adr"), dir.File("out.html")});
    char bytes[16] = {};
    DWORD got = 0;
    ::ReadFile(held, bytes, sizeof bytes, &got, nullptr);
    ::CloseHandle(held);
    if (probed == ERROR_SUCCESS) {
        EXPECT_EQ(outcome.status, 0u) << outcome.err;
        EXPECT_EQ(ReadFile(dir.File("out.html")), PageOf(kHotlist));
        EXPECT_EQ(std::string(bytes, got), "old page");
    } else {
        EXPECT_EQ(outcome.status, 1u);
        EXPECT_EQ(outcome.err.rfind("velvane-convert: " + dir.File("out.html") + ": Can not write output file: ", 0),
                  0u)
            << outcome.err;
        EXPECT_EQ(ReadFile(dir.File("out.html")), "old page");
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", "out.html"}));
}

// Standard input and output carry the bytes unchanged: CR LF stays CR LF,
// and a 0x1A byte ends the input only as the format says.
TEST(StandardStreams, AreBinary)
{
    const std::string hotlist = kHotlist + "#URL\n\tNAME=lf only\n\tURL=u\n";
    const Outcome outcome = RunConverter({"-", "-"}, hotlist);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, PageOf(hotlist));
    EXPECT_EQ(outcome.out.find("\r\r\n"), std::string::npos);

    TempDir dir;
    WriteFile(dir.File("in.adr"), hotlist);
    const Outcome fromFile = RunConverter({dir.File("in.adr"), "-"});
    EXPECT_EQ(fromFile.out, outcome.out);
}

TEST(StandardStreams, LargeInputThroughAPipe)
{
    std::string hotlist;
    for (int i = 0; i < 40000; ++i) hotlist += "#URL\r\n\tNAME=n" + std::to_string(i) + "\r\n\tURL=u\r\n";
    TempDir dir;
    const Outcome outcome = RunConverter({"-", dir.File("out.html")}, hotlist);
    EXPECT_EQ(outcome.status, 0u);
    EXPECT_EQ(ReadFile(dir.File("out.html")), PageOf(hotlist));
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"out.html"}));
}

// Every line of help and of a usage error ends alike, in LF, as the page's
// bytes and the other messages do.
TEST(CommandLine, EveryLineEndsInLineFeed)
{
    const Outcome help = RunConverter({"--help"});
    EXPECT_EQ(help.status, 0u);
    const Outcome usage = RunConverter({"only-one"});
    EXPECT_EQ(usage.status, 2u);
    for (const std::string& text : {help.out, usage.err}) {
        EXPECT_NE(text.find('\n'), std::string::npos) << text;
        EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    }
}

// A hotlist large enough to be read in many pieces.
std::string LargeHotlist()
{
    std::string hotlist;
    for (int i = 0; hotlist.size() < 3'000'000; ++i)
        hotlist += "#URL\r\n\tNAME=entry " + std::to_string(i) + "\r\n\tURL=https://example.com/\r\n";
    return hotlist;
}

// Others may write the input while it is read; one that shrinks meanwhile
// would give a page cut short.
TEST(Input, ThatShrinksWhileReadIsAReadError)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), LargeHotlist());
    WriteFile(dir.File("out.html"), "old page");
    const auto cut = [&](auto, auto) {
        const HANDLE file = ::CreateFileW(WideFromUtf8(dir.File("in.adr")).c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, 0, nullptr);
        LARGE_INTEGER at{};
        at.QuadPart = 100;
        const bool done = ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
        ::CloseHandle(file);
        return done;
    };
    std::string reason;
    EXPECT_EQ(ConvertHotlist(dir.File("in.adr"), dir.File("out.html"), cut, &reason), ConvertResult::InputNotRead);
    EXPECT_EQ(reason, "File shrank while it was read");
    EXPECT_EQ(ReadFile(dir.File("out.html")), "old page");
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", "out.html"}));
}

// A named pipe's server writes, flushes (waiting for all of it to be read)
// and disconnects, as the documentation has it: the input ends there.
TEST(Input, PipeThatItsServerDisconnectsEndsThere)
{
    const std::wstring name = L"\\\\.\\pipe\\velvane-test-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                             1 << 16, 1 << 16, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE) << SystemMessage(::GetLastError());
    const std::string hotlist = LargeHotlist();
    std::thread serve([&] {
        if (!::ConnectNamedPipe(server, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
        DWORD written = 0;
        ::WriteFile(server, hotlist.data(), static_cast<DWORD>(hotlist.size()), &written, nullptr);
        ::FlushFileBuffers(server);
        ::DisconnectNamedPipe(server);
    });
    TempDir dir;
    std::string reason;
    EXPECT_EQ(ConvertHotlist(Utf8FromWide(name), dir.File("out.html"), {}, &reason), ConvertResult::Ok) << reason;
    serve.join();
    ::CloseHandle(server);
    EXPECT_EQ(ReadFile(dir.File("out.html")), PageOf(hotlist));
}

// Ended by force (TerminateProcess, as taskkill /f does) right after the
// call that makes its temporary file (paused_convert.exe stops there), the
// conversion leaves OUTPUT as it was, or absent, and nothing beside it: the
// file is made marked for deletion. Where the system cannot clear that mark
// later, the file is made again, unmarked, and marked by the next call: the
// moment between those two is not reached here.
TEST(Output, EndedByForceAsItMakesItsTemporaryFileLeavesNothing)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    for (int round = 0; round < 6; ++round) {
        const bool replacing = round % 2 == 0;
        std::vector<std::string> left = {"in.adr"};
        if (replacing) {
            WriteFile(dir.File("out.html"), "old page");
            left.push_back("out.html");
        } else {
            ::DeleteFileW(WideFromUtf8(dir.File("out.html")).c_str());
        }
        Running running = StartConverter({dir.File("in.adr"), dir.File("out.html")}, PAUSED_CONVERT);
        ASSERT_NE(running.process, nullptr);
        // "made", or the converter's end without it.
        while (ReadFile(running.outPath).empty() && ::WaitForSingleObject(running.process, 2) == WAIT_TIMEOUT) {
        }
        EXPECT_EQ(ReadFile(running.outPath), "made\n") << "round " << round;
        EXPECT_EQ(FolderEntries(dir.Path()).size(), left.size() + 1) << "round " << round << ": no temporary file";
        ::TerminateProcess(running.process, 9);
        const Outcome outcome = FinishConverter(running);
        EXPECT_EQ(outcome.status, 9u) << "round " << round << ": " << outcome.err;
        EXPECT_EQ(FolderEntries(dir.Path()), left) << "round " << round;
        if (replacing) {
            EXPECT_EQ(ReadFile(dir.File("out.html")), "old page") << "round " << round;
        }
    }
}

// Ended by force at a random point of its input, the converter leaves OUTPUT
// as it was and nothing beside it. Each kill comes once the converter has
// taken what it was given, before the input's end, after which the page
// could be put in place.
TEST(Output, ConversionEndedByForceLeavesNothing)
{
    const std::string hotlist = LargeHotlist();
    TempDir dir;
    std::mt19937 random(20261217);
    std::uniform_int_distribution<std::size_t> amount(0, hotlist.size());
    for (int round = 0; round < 8; ++round) {
        WriteFile(dir.File("out.html"), "old page");
        // At least a byte: once the converter has taken every byte given,
        // it is reading, so its temporary file is made and marked to go.
        const std::size_t given = round == 0 ? 1 : std::max<std::size_t>(1, amount(random));
        Running running = StartConverter({"-", dir.File("out.html")});
        ASSERT_NE(running.process, nullptr);
        // Fed on a thread of its own: a converter that ends early must not
        // leave the test blocked on a full pipe.
        std::atomic<bool> fed{false};
        std::thread feeder([&] {
            DWORD written = 0;
            ::WriteFile(running.input, hotlist.data(), static_cast<DWORD>(given), &written, nullptr);
            fed = true;
        });
        DWORD unread = 1;
        while (::WaitForSingleObject(running.process, 2) == WAIT_TIMEOUT &&
               !(fed && ::PeekNamedPipe(running.unread, nullptr, 0, nullptr, &unread, nullptr) && unread == 0)) {
        }
        EXPECT_EQ(FolderEntries(dir.Path()).size(), 2u) << "given " << given << ": no temporary file appeared";
        ::TerminateProcess(running.process, 9);
        ::WaitForSingleObject(running.process, INFINITE);
        // With its last reader gone, a write still waiting on the pipe fails.
        ::CloseHandle(running.unread);
        running.unread = nullptr;
        feeder.join();
        const Outcome outcome = FinishConverter(running);
        EXPECT_EQ(outcome.status, 9u) << "given " << given << ": " << outcome.err;
        EXPECT_EQ(ReadFile(dir.File("out.html")), "old page") << "given " << given;
        EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"out.html"}) << "given " << given;
    }
}

// Windows names may hold unpaired surrogates; each is held in its own bytes
// and comes back as it was, so that no name stands for another.
TEST(Names, UnpairedSurrogatesComeBackAsTheyWere)
{
    const std::wstring names[] = {
        L"x\xDC00.html", L"x\xFFFD.html", L"a\xD800" L"b.adr", L"a\xD800.adr", L"a\xDBFF.adr",
        L"\xDC00\xD800",  L"\xD800\xD800", L"\xDBFF\xDFFF",     L"Закладки",    L"",
    };
    std::vector<std::string> held;
    for (const std::wstring& name : names) {
        const std::string utf8 = Utf8FromWide(name);
        std::wstring back = L"stale";
        EXPECT_TRUE(WideFromUtf8Exactly(utf8, back)) << utf8;
        EXPECT_EQ(back, name) << utf8;
        EXPECT_EQ(WideFromUtf8(utf8), name) << utf8;
        EXPECT_EQ(std::count(held.begin(), held.end(), utf8), 0) << utf8;
        held.push_back(utf8);
    }
    // A pair is the code point's own four bytes; so is a name in any script.
    EXPECT_EQ(Utf8FromWide(L"\xDBFF\xDFFF"), "\xF4\x8F\xBF\xBF");
    EXPECT_EQ(Utf8FromWide(L"Закладки"), "Закладки");
    EXPECT_EQ(Utf8FromWide(L"x\xDC00"), "x\xED\xB0\x80");
}

// Bytes that spell no UTF-16 name, or spell one in a second way, name no
// file: the operand is refused, and shown with U+FFFD.
TEST(Names, BytesThatAreNotANameAreRefused)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("\xEF\xBF\xBD.adr"), kHotlist);
    const char* const refused[] = {
        "\xFF",             // no UTF-8 at all
        "\xC0\xAE",         // an overlong "."
        "\xE2\x82",         // cut short
        "\xF4\x90\x80\x80", // past U+10FFFF
        "\xED\xA0\x80\xED\xB0\x80", // a pair, spelled as two surrogates
    };
    for (const std::string bytes : refused) {
        std::wstring wide = L"stale";
        EXPECT_FALSE(WideFromUtf8Exactly(bytes, wide)) << bytes;
        EXPECT_EQ(wide, L"");
        EXPECT_NE(WideFromUtf8(bytes).find(L'\xFFFD'), std::wstring::npos) << bytes;

        const std::string name = dir.File(bytes + ".adr");
        std::string reason;
        EXPECT_EQ(ConvertHotlist(name, dir.File("out.html"), {}, &reason), ConvertResult::InputNotOpened) << bytes;
        EXPECT_EQ(reason, SystemMessage(ERROR_INVALID_NAME));
        EXPECT_EQ(ConvertHotlist(dir.File("in.adr"), name, {}, &reason), ConvertResult::OutputNotOpened) << bytes;
        EXPECT_EQ(reason, SystemMessage(ERROR_INVALID_NAME));
    }
    EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"in.adr", "\xEF\xBF\xBD.adr"}));
}

// As the command line hands them over. Wine has no such names, so each
// fails, rather than reading or replacing the file whose name has U+FFFD in
// its place.
TEST(Names, AnUnpairedSurrogateNamesNoOtherFile)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("a\xEF\xBF\xBD" "b.adr"), kHotlist);
    WriteFile(dir.File("x\xEF\xBF\xBD.html"), "other page");
    const std::string input = dir.File(Utf8FromWide(L"a\xD800" L"b.adr"));
    const std::string output = dir.File(Utf8FromWide(L"x\xDC00.html"));
    const Outcome read = RunConverter({input, dir.File("new.html")});
    EXPECT_EQ(read.status, 1u);
    EXPECT_NE(read.err.find(": Can not open input file: "), std::string::npos) << read.err;
    // Wine finds no such name, and then makes none: the move fails.
    const Outcome written = RunConverter({dir.File("in.adr"), output});
    EXPECT_EQ(written.status, 1u) << written.err;
    EXPECT_EQ(ReadFile(dir.File("x\xEF\xBF\xBD.html")), "other page");
    EXPECT_EQ(FolderEntries(dir.Path()),
              (std::vector<std::string>{"a\xEF\xBF\xBD" "b.adr", "in.adr", "x\xEF\xBF\xBD.html"}));
}

// The temporary file goes in OUTPUT's folder: a colon is a drive's only
// right after the drive letter ("C:page.html" is page.html in the current
// folder of C:).
TEST(Output, AColonIsADriveOnlyAtTheStart)
{
    TempDir dir;
    WriteFile(dir.File("in.adr"), kHotlist);
    WriteFile(dir.File("out.html"), "old page");
    wchar_t previous[MAX_PATH];
    ASSERT_NE(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryW(WideFromUtf8(dir.Path()).c_str()));
    // "C:page.html": the current folder of the folder's own drive.
    const std::string output = dir.Path().substr(0, 2) + "page.html";
    std::vector<std::string> seen;
    const auto look = [&](auto, auto) {
        for (const std::string& name : FolderEntries(dir.Path()))
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) seen.push_back(name);
        return true;
    };
    std::string reason;
    EXPECT_EQ(ConvertHotlist(dir.File("in.adr"), output, look, &reason), ConvertResult::Ok) << reason;
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const std::string& name) {
        return name.rfind(".velvane-", 0) == 0;
    }));
    EXPECT_EQ(ReadFile(dir.File("out.html")), "old page");
    ::SetCurrentDirectoryW(previous);
    EXPECT_EQ(ReadFile(dir.File("page.html")), PageOf(kHotlist));
}

} // namespace
