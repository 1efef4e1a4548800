#include "convert_streams.h"

#include <new>

#include "block_size.h"
#include "hotlist_reader.h"
#include "output_stream.h"
#include "page_writer.h"

namespace {

// Reads every line and writes the page. Each entry is held back until its
// record is complete: the next record start, its folder's end, or the end of
// the input writes it. Returns how the input ended, or Ignored when a write
// failed first.
LineClass ConvertLines(HotlistReader& reader, OutputStream& stream)
{
    // The reader keeps the last name and url, which are never cleared: a
    // record without a field of its own takes the value that the last such
    // field left.
    const FieldValue& name = reader.Name();
    const FieldValue& url = reader.Url();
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
        case LineClass::FolderEnd:
            WriteEntry(stream, pending, name, url);
            WriteListEnd(stream);
            pending = PendingKind::None;
            break;
        case LineClass::Ignored:
        case LineClass::NameField:
        case LineClass::UrlField:
            break;
        case LineClass::Cancelled:
            return line;
        case LineClass::End:
        case LineClass::ReadError:
            WriteEntry(stream, pending, name, url);
            WriteListEnd(stream);
            return line;
        }
        if (stream.Failed()) return LineClass::Ignored;
    }
}

} // namespace

ConvertResult ConvertStreams(ByteSource& source, ByteSink& sink, const ConvertProgress& progress)
{
    try {
        HotlistReader reader(source, progress);
        OutputStream stream(sink, BlockSizeFor(source.TotalBytes()));
        const LineClass end = ConvertLines(reader, stream);
        if (end == LineClass::Cancelled) return ConvertResult::Cancelled;
        if (!stream.Flush()) return ConvertResult::OutputNotWritten;
        if (end == LineClass::ReadError) return ConvertResult::InputNotRead;
        return ConvertResult::Ok;
    } catch (const std::bad_alloc&) {
        // Only a value is held whole; one too large for memory ends the
        // conversion instead of the program.
        return ConvertResult::NotEnoughMemory;
    }
}
