#include "convert_hotlist.h"

#include <cerrno>

#include "convert_read_ahead.h"
#include "fd_streams.h"
#include "file_access.h"
#include "output_target.h"

ConvertResult ConvertHotlist(const std::string& inputPath, const std::string& outputPath,
                             const ConvertProgress& progress, int* systemError)
{
    int unused = 0;
    int& error = systemError != nullptr ? *systemError : unused;
    error = 0;

    FileHandle input = OpenInputFile(inputPath);
    if (!input.IsOpen()) {
        error = errno;
        return ConvertResult::InputNotOpened;
    }
    return ConvertHotlistFrom(input, outputPath, progress, &error);
}

ConvertResult ConvertHotlistFrom(const FileHandle& input, const std::string& outputPath,
                                 const ConvertProgress& progress, int* systemError)
{
    int unused = 0;
    int& error = systemError != nullptr ? *systemError : unused;
    error = 0;

    OutputTarget output;
    switch (output.Open(outputPath, input)) {
    case OutputTarget::Opening::Opened: break;
    case OutputTarget::Opening::Failed: error = output.Error(); return ConvertResult::OutputNotOpened;
    case OutputTarget::Opening::SameAsInput: return ConvertResult::SameFile;
    }

    FdSource source(input.Get());
    FdSink sink(output.Fd());
    const ConvertResult result = ConvertWithReadAhead(source, sink, progress);
    switch (result) {
    case ConvertResult::Ok:
        if (output.Commit()) return result;
        error = output.Error();
        return ConvertResult::OutputNotWritten;
    case ConvertResult::InputNotRead: error = source.Error(); break;
    case ConvertResult::OutputNotWritten: error = sink.Error(); break;
    case ConvertResult::NotEnoughMemory: error = ENOMEM; break;
    default: break;
    }
    output.Discard();
    return result;
}
