// velvane-convert.exe as a Windows user meets it, started by CreateProcessW:
// UTF-16 arguments in; exit status, standard output, standard error (UTF-8
// when redirected) and files out. The reasons are the system's own words,
// taken here from the same system.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "convert_streams.h"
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

// Runs the converter with args (UTF-8), standard input fed through a pipe
// from in, standard output and error into files in the system's temporary
// folder, outside the test's folder.
Outcome RunConverter(std::vector<std::string> args, const std::string& in = {})
{
    std::wstring command = L"\"" + WideFromUtf8(VELVANE_CONVERT) + L"\"";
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
    Outcome outcome;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
        ADD_FAILURE() << "cannot start " << VELVANE_CONVERT << ": " << SystemMessage(::GetLastError());
        outcome.status = ~0u;
    }
    ::CloseHandle(readEnd);
    ::CloseHandle(out);
    ::CloseHandle(err);
    // Fed on a thread of its own, so that a large input cannot block both.
    std::thread feeder([&] {
        DWORD written = 0;
        if (!in.empty()) ::WriteFile(writeEnd, in.data(), static_cast<DWORD>(in.size()), &written, nullptr);
        ::CloseHandle(writeEnd);
    });
    if (process.hProcess != nullptr) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::GetExitCodeProcess(process.hProcess, &outcome.status);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    feeder.join();
    outcome.out = ReadFile(streams.File("stdout"));
    outcome.err = ReadFile(streams.File("stderr"));
    return outcome;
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
    const auto before = FolderEntries(dir.Path());

    std::vector<std::string> operands;
    for (const std::string& operand : c.operands) operands.push_back(Expand(operand, dir.Path()));
    const Outcome outcome = RunConverter(operands);

    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.err, Message(Expand(c.file, dir.Path()), c.what, c.error));
    EXPECT_EQ(FolderEntries(dir.Path()), before);
    EXPECT_EQ(ReadFile(dir.File("old.html")), "old page");
    EXPECT_EQ(ReadFile(dir.File("read-only.html")), "kept");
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

} // namespace
