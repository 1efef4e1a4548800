#include "convert_hotlist.h"

#include <string>

#include "file_access.h"
#include "hotlist_reader.h"
#include "output_stream.h"
#include "page_writer.h"

namespace {

// Reads every line and writes the page. Each entry is held back until its
// record is complete: the next record start, its folder's end, or the end of
// the input writes it. Returns false when a read failed.
bool ConvertLines(HotlistReader& reader, OutputStream& stream)
{
    // Name and url are never cleared: a record without a field of its own
    // takes the value that the last such field left.
    std::string name;
    std::string url;
    PendingKind pending = PendingKind::None;

    WritePageHead(stream);
    for (;;) {
        const LineClass line = reader.Next();
        switch (line) {
        case LineClass::FolderStart:
        case LineClass::LinkStart:
            WriteEntry(stream, pending, name, url);
            pending = line == LineClass::FolderStart ? PendingKind::Folder : PendingKind::Link;
            break;
        case LineClass::NameField:
            name.swap(reader.Value());
            break;
        case LineClass::UrlField:
            url.swap(reader.Value());
            break;
        case LineClass::FolderEnd:
            WriteEntry(stream, pending, name, url);
            WriteListEnd(stream);
            pending = PendingKind::None;
            break;
        case LineClass::Ignored:
            break;
        case LineClass::End:
        case LineClass::ReadError:
            WriteEntry(stream, pending, name, url);
            WriteListEnd(stream);
            return line == LineClass::End;
        }
        if (stream.Failed()) return true;
    }
}

} // namespace

ConvertResult ConvertHotlist(const std::string& inputPath, const std::string& outputPath)
{
    FileHandle input = OpenInputFile(inputPath);
    if (!input.IsOpen()) return ConvertResult::InputNotOpened;

    FileHandle output;
    switch (OpenOutputFile(outputPath, input, output)) {
    case OutputOpening::Opened: break;
    case OutputOpening::Failed: return ConvertResult::OutputNotOpened;
    case OutputOpening::SameAsInput: return ConvertResult::SameFile;
    }

    HotlistReader reader(input.Get());
    OutputStream stream(output.Get());
    const bool readAll = ConvertLines(reader, stream);
    const bool flushed = stream.Flush();
    const bool closed = output.Close();
    input.Close();

    if (!flushed || !closed) return ConvertResult::OutputNotWritten;
    if (!readAll) return ConvertResult::InputNotRead;
    return ConvertResult::Ok;
}
