#include "convert_streams.h"

#include <new>

#include "block_size.h"
#include "hotlist_reader.h"
#include "output_stream.h"
#include "page_writer.h"

namespace {

// Reads every line and writes the page: the delayed writing of entries. A
// record's entry is held back (pending) until the record is complete: the
// next record start, its folder's end, or the end of the input writes it.
// False as soon as a write has failed.
bool ConvertLines(HotlistReader& reader, OutputStream& stream)
{
    // The reader keeps the last name and url, which are never cleared: a
    // record without a field of its own takes the value that the last such
    // field left.
    const FieldValue& name = reader.Name();
    const FieldValue& url = reader.Url();
    PendingKind pending = PendingKind::None;

    WritePageHead(stream);
    LineClass line;
    while (reader.Next(line)) {
        switch (line) {
        case LineClass::FolderStart:
            WriteEntry(stream, pending, name, url);
            pending = PendingKind::Folder;
            break;
        case LineClass::LinkStart:
            WriteEntry(stream, pending, name, url);
            pending = PendingKind::Link;
            break;
        case LineClass::FolderEnd:
            WriteEntry(stream, pending, name, url);
            WriteListEnd(stream);
            pending = PendingKind::None;
            break;
        case LineClass::NameField: // taken by the reader in passing
        case LineClass::UrlField:
        case LineClass::Ignored:
            break;
        }
        if (stream.Failed()) return false;
    }
    if (reader.HowItEnded() == HotlistReader::Ending::Cancelled) return true;
    // A read error ends the input as its end does.
    WriteEntry(stream, pending, name, url);
    WriteListEnd(stream);
    return !stream.Failed();
}

} // namespace

ConvertResult ConvertStreams(ByteSource& source, ByteSink& sink, const ConvertProgress& progress)
{
    try {
        HotlistReader reader(source, progress);
        OutputStream stream(sink, BlockSizeFor(source.TotalBytes()));
        const bool written = ConvertLines(reader, stream);
        if (reader.HowItEnded() == HotlistReader::Ending::Cancelled) return ConvertResult::Cancelled;
        if (!written || !stream.Flush()) return ConvertResult::OutputNotWritten;
        if (reader.HowItEnded() == HotlistReader::Ending::ReadFailed) return ConvertResult::InputNotRead;
        return ConvertResult::Ok;
    } catch (const std::bad_alloc&) {
        // Only a value is held whole; one too large for memory ends the
        // conversion instead of the program.
        return ConvertResult::NotEnoughMemory;
    }
}
