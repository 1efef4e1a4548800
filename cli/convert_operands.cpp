/*
 * Picks the conversion route by which operands are "-", and hands back the errno behind a failure.
 * Two paths go straight to the path-based converter; otherwise the input is opened or duplicated
 * first, then streamed to standard output or converted into a file.
 */
#include "convert_operands.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "convert_hotlist.h"
#include "convert_read_ahead.h"
#include "fd_streams.h"
#include "file_access.h"

namespace {

// Reading a regular file while appending to it would never end.
bool SameRegularFile(int a, int b)
{
    struct stat first;
    struct stat second;
    // Device and inode together identify a file, whatever path led to it. A terminal or pipe on
    // both sides passes, and a failed fstat counts as different.
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && S_ISREG(first.st_mode) &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

ConvertResult Convert(FdSource& source, FdSink& sink, int& systemError)
{
    const ConvertResult result = ConvertWithReadAhead(source, sink);
    switch (result) {
    case ConvertResult::InputNotRead: systemError = source.Error(); break;
    case ConvertResult::OutputNotWritten: systemError = sink.Error(); break;
    // Neither stream holds an error for this case, so the code is set by hand.
    case ConvertResult::NotEnoughMemory: systemError = ENOMEM; break;
    default: break;
    }
    return result;
}

} // namespace

ConvertResult ConvertOperands(const std::string& input, const std::string& output, int& systemError)
{
    systemError = 0;
    if (input != "-" && output != "-") return ConvertHotlist(input, output, {}, &systemError);

    // A copy of standard input, so that the file checks below can hold it
    // like any input file.
    FileHandle in = input == "-" ? FileHandle(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)) : OpenInputFile(input);
    if (!in.IsOpen()) {
        systemError = errno;
        return ConvertResult::InputNotOpened;
    }
    FdSource source(in.Get());

    if (output == "-") {
        if (SameRegularFile(in.Get(), STDOUT_FILENO)) return ConvertResult::SameFile;
        FdSink sink(STDOUT_FILENO);
        return Convert(source, sink, systemError);
    }

    // Input can only be standard input here, as two paths returned at the top.
    return ConvertHotlistFrom(in, output, {}, &systemError);
}
