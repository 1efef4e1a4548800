// velvane-convert INPUT OUTPUT: the command-line face of the converter.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert_operands.h"
#include "temporary_files.h"

namespace {

constexpr const char* kProgram = "velvane-convert";

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "Usage: %s [--] INPUT OUTPUT\n", kProgram);
}

// Wrong usage: what was wrong, the usage line and where to read more.
int UsageError(const std::string& what)
{
    if (!what.empty()) std::fprintf(stderr, "%s: %s\n", kProgram, what.c_str());
    PrintUsage(stderr);
    std::fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
    return 2;
}

void PrintHelp()
{
    PrintUsage(stdout);
    std::printf("  or:  %s --help\n"
                "  or:  %s --version\n"
                "Convert the hotlist file INPUT into the bookmark page OUTPUT, an HTML page\n"
                "that browsers import as bookmarks. OUTPUT is created, or replaced once the\n"
                "whole page is written; INPUT is never changed. INPUT - reads standard\n"
                "input; OUTPUT - writes standard output, as the page comes.\n"
                "\n"
                "  --help     display this help and exit\n"
                "  --version  output version information and exit\n"
                "  --         end the options, so that INPUT or OUTPUT may begin with -\n"
                "\n"
                "Exit status:\n"
                "  0  the page was written\n"
                "  1  the conversion failed; the message names the file and the reason\n"
                "  2  wrong usage\n",
                kProgram, kProgram);
}

void PrintVersion()
{
    std::printf("%s (Velvane) %s\n"
                "%s\n"
                "License %s: <https://opensource.org/license/mit>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n",
                kProgram, VELVANE_VERSION, VELVANE_COPYRIGHT, VELVANE_LICENSE);
}

// Help and version text count only once they are written out.
int FinishStandardOutput()
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int error = errno;
    std::fprintf(stderr, "%s: write error: %s\n", kProgram, std::strerror(error));
    return 1;
}

// Whether a failure is about OUTPUT (writing it, or refusing to) rather than
// about INPUT.
bool AboutOutput(ConvertResult result)
{
    return result == ConvertResult::OutputNotOpened || result == ConvertResult::OutputNotWritten ||
           result == ConvertResult::SameFile;
}

// The file a failure is about, as the user named it.
std::string FileName(const std::string& operand, bool output)
{
    if (operand != "-") return operand;
    return output ? "standard output" : "standard input";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            operands.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true; // lets a path that starts with a dash through
        } else if (std::strcmp(arg, "--help") == 0) {
            PrintHelp();
            return FinishStandardOutput();
        } else if (std::strcmp(arg, "--version") == 0) {
            PrintVersion();
            return FinishStandardOutput();
        } else {
            return UsageError(std::string("unrecognized option '") + arg + "'");
        }
    }
    if (operands.size() < 2) return UsageError(operands.empty() ? "missing operands" : "missing operand OUTPUT");
    if (operands.size() > 2) return UsageError("extra operand '" + operands[2] + "'");

    // An interrupted run removes its temporary file; OUTPUT stays as it was.
    InstallTemporaryFileCleanup();
    int systemError = 0;
    const ConvertResult result = ConvertOperands(operands[0], operands[1], systemError);
    if (result == ConvertResult::Ok) return 0;

    const bool output = AboutOutput(result);
    std::string message = FileName(operands[output ? 1 : 0], output) + ": " + ConvertResultMessage(result);
    // The memory message says all there is to say.
    if (systemError != 0 && result != ConvertResult::NotEnoughMemory) message += std::string(": ") + std::strerror(systemError);
    std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
    return 1;
}
