// velvane-convert INPUT OUTPUT: the command-line face of the converter.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert_hotlist.h"
#include "utf8.h"
#ifdef _WIN32
#include "windows_console.h"
#endif

namespace {

constexpr const char* kProgram = "velvane-convert";

void PrintUsage(std::FILE* to)
{
    std::fprintf(to, "Usage: %s [OPTION]... [--] INPUT OUTPUT\n", kProgram);
}

// A line on standard error that may name a file. On Windows, names are
// shown right in a console, and go as UTF-8 to a file or pipe.
void PrintError(const std::string& text)
{
    const std::string line = std::string(kProgram) + ": " + text + "\n";
#ifdef _WIN32
    WriteStandardError(line);
#else
    std::fputs(line.c_str(), stderr);
#endif
}

// Wrong usage: what was wrong, the usage line and where to read more.
int UsageError(const std::string& what)
{
    if (!what.empty()) PrintError(what);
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
                "input; OUTPUT - writes standard output, as the page comes. The page is\n"
                "UTF-8: names and URLs in another encoding are decoded.\n"
                "\n"
                "  --input-encoding=LABEL  read INPUT in the encoding LABEL names: auto (the\n"
                "                 default) guesses it from the names and URLs, unless a\n"
                "                 byte-order mark says it; none copies the bytes as they\n"
                "                 are; or a label of the WHATWG Encoding Standard, such as\n"
                "                 utf-8, shift_jis, euc-jp, gbk, big5, euc-kr, windows-1251,\n"
                "                 windows-1252 or utf-16le\n"
                "  --verbose      say on standard error which encoding INPUT was read in\n"
                "  --help         display this help and exit\n"
                "  --version      output version information and exit\n"
                "  --             end the options, so that INPUT or OUTPUT may begin with -\n"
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

// The length of the UTF-8 character that text starts with, if it is a
// printable one; 0 for a control character or bytes that are not UTF-8.
std::size_t PrintableCharacter(std::string_view text)
{
    char32_t point = 0;
    const std::size_t length = Utf8Character(text, point);
    // The C1 controls are controls too.
    return (point >= 0x20 && point < 0x7F) || point >= 0xA0 ? length : 0;
}

// A file name for a message: as it is, unless it holds a control character
// or bytes that are not UTF-8, which could forge or garble the message. Such
// a name is quoted for the shell as ls and coreutils do, the plain parts in
// '...' and the others escaped in $'...'.
std::string Quoted(std::string_view name)
{
    bool plain = true;
    for (std::size_t i = 0, n; plain && i < name.size(); i += n) plain = (n = PrintableCharacter(name.substr(i))) > 0;
    if (plain) return std::string(name);

    std::string quoted;
    bool inEscapes = false;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t n = PrintableCharacter(name.substr(i));
        if (n > 0) {
            // Opens the quoted part, closing the escapes before it.
            if (i == 0) quoted += '\'';
            if (inEscapes) quoted += "''";
            inEscapes = false;
            if (name[i] == '\'') {
                quoted += "'\\''";
            } else {
                quoted.append(name.substr(i, n));
            }
            i += n;
            continue;
        }
        if (i == 0) quoted += "''";
        if (!inEscapes) quoted += (i == 0 ? "$'" : "'$'");
        inEscapes = true;
        static constexpr const char* kNamed[] = {"\\a", "\\b", "\\t", "\\n", "\\v", "\\f", "\\r"};
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 7 && byte <= 13) {
            quoted += kNamed[byte - 7];
        } else {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o", byte);
            quoted += octal;
        }
        ++i;
    }
    quoted += '\'';
    return quoted;
}

// The file a failure is about, as the user named it.
std::string FileName(const std::string& operand, bool output)
{
    if (operand != "-") return Quoted(operand);
    return output ? "standard output" : "standard input";
}

FileOperand Operand(const std::string& operand)
{
    return operand == "-" ? FileOperand::Standard() : FileOperand(operand);
}

// LABEL of --input-encoding; none if it names no encoding that can be read.
std::optional<InputEncoding> EncodingOption(std::string_view label)
{
    if (label == "auto") return InputEncoding{};
    if (label == "none") return InputEncoding{InputEncoding::How::AsBytes};
    const std::optional<Encoding> encoding = EncodingForLabel(label);
    if (!encoding || !IsReadable(*encoding)) return std::nullopt;
    return InputEncoding{InputEncoding::How::Given, *encoding};
}

// What --verbose says once INPUT has been read.
std::string EncodingRead(const EncodingReport& report)
{
    const std::string name(EncodingName(report.encoding));
    switch (report.source) {
    case EncodingReport::Source::AsBytes: return "copied as bytes, without decoding";
    case EncodingReport::Source::Given: return "read as " + name;
    case EncodingReport::Source::ByteOrderMark: return "read as " + name + ", by its byte-order mark";
    case EncodingReport::Source::OnlyAscii: return "read as " + name + ": its names and URLs are ASCII";
    case EncodingReport::Source::Guessed: return "read as " + name + ", guessed from its names and URLs";
    case EncodingReport::Source::Locale:
        return "read as " + name + ", the locale's encoding: its names and URLs could be read in others too";
    }
    return {};
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Before any text is written, so that every line ends alike.
    MakeStandardStreamsBinary();
    // Windows hands arguments over in the ANSI code page, which cannot spell
    // every name; the command line as UTF-16 can.
    std::vector<std::string> wideArguments = CommandLineArguments();
    std::vector<char*> utf8Arguments;
    for (std::string& argument : wideArguments) utf8Arguments.push_back(argument.data());
    utf8Arguments.push_back(nullptr);
    argc = static_cast<int>(wideArguments.size());
    argv = utf8Arguments.data();
#endif
    std::vector<std::string> operands;
    bool optionsEnded = false;
    InputEncoding encoding;
    bool verbose = false;
    constexpr std::string_view kEncodingOption = "--input-encoding";
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const std::string_view option(arg);
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            operands.push_back(arg);
        } else if (option == kEncodingOption || option.starts_with("--input-encoding=")) {
            std::string_view label;
            if (option.size() > kEncodingOption.size()) {
                label = option.substr(kEncodingOption.size() + 1);
            } else if (i + 1 < argc) {
                label = argv[++i];
            } else {
                return UsageError("option '--input-encoding' requires an argument");
            }
            const std::optional<InputEncoding> chosen = EncodingOption(label);
            if (!chosen) return UsageError("invalid argument '" + std::string(label) + "' for '--input-encoding'");
            encoding = *chosen;
        } else if (option == "--verbose") {
            verbose = true;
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

    // Before any file is opened; an interrupted run then removes its
    // temporary file, and OUTPUT stays as it was.
    PrepareProcess();
    std::string reason;
    EncodingReport report;
    const ConvertResult result =
        ConvertHotlist(Operand(operands[0]), Operand(operands[1]), {}, &reason, encoding, &report);
    const bool inputRead = result != ConvertResult::InputNotOpened && result != ConvertResult::OutputNotOpened &&
                           result != ConvertResult::SameFile;
    if (verbose && inputRead) PrintError(FileName(operands[0], false) + ": " + EncodingRead(report));
    if (result == ConvertResult::Ok) return 0;

    const bool output = AboutOutput(result);
    std::string message = FileName(operands[output ? 1 : 0], output) + ": " + ConvertResultMessage(result);
    if (!reason.empty()) message += ": " + reason;
    PrintError(message);
    return 1;
}
