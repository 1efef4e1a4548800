// velvane-convert INPUT OUTPUT: the command-line face of the converter.
#include <cstdio>
#include <cstring>
#include <vector>

#include "convert_hotlist.h"
#include "temporary_files.h"

namespace {

constexpr const char* kProgram = "velvane-convert";

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "usage: %s INPUT OUTPUT\n", kProgram);
}

void PrintHelp()
{
    PrintUsage(stdout);
    std::printf("\n"
                "Converts the hotlist file INPUT into the bookmark page OUTPUT, which\n"
                "browsers import. OUTPUT is created or replaced; INPUT is never changed.\n"
                "\n"
                "  --help      show this help and exit\n"
                "  --version   show the version and exit\n"
                "\n"
                "Exit status: 0 on success, 1 if the conversion failed, 2 on wrong usage.\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> operands;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            operands.push_back(arg);
        } else if (std::strcmp(arg, "--") == 0) {
            optionsEnded = true; // lets a path that starts with a dash through
        } else if (std::strcmp(arg, "--help") == 0) {
            PrintHelp();
            return 0;
        } else if (std::strcmp(arg, "--version") == 0) {
            std::printf("%s %s\n", kProgram, VELVANE_VERSION);
            return 0;
        } else {
            std::fprintf(stderr, "%s: unknown option '%s'\n", kProgram, arg);
            PrintUsage(stderr);
            return 2;
        }
    }
    if (operands.size() != 2) {
        PrintUsage(stderr);
        return 2;
    }

    // An interrupted run removes its temporary file; OUTPUT stays as it was.
    InstallTemporaryFileCleanup();
    const ConvertResult result = ConvertHotlist(operands[0], operands[1]);
    if (result != ConvertResult::Ok) {
        std::fprintf(stderr, "%s: %s\n", kProgram, ConvertResultMessage(result));
        return 1;
    }
    return 0;
}
