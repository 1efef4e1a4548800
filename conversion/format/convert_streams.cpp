#include "convert_streams.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "block_size.h"
#include "hotlist_reader.h"
#include "output_stream.h"
#include "page_writer.h"
#include "prefixed_source.h"
#include "utf16_source.h"
#include "utf8_page_sink.h"

namespace {

// Reads every line and writes the page: the delayed writing of entries. A
// record's entry is held back (pending) until the record is complete: the
// next record start, its folder's end, or the end of the input writes it.
// False as soon as a write has failed.
bool ConvertLines(HotlistReader& reader, OutputStream& stream)
{
    // The reader holds the last name and url, which are never cleared: a
    // record without a field of its own takes the value that the last such
    // field left.
    const FieldValue& name = reader.Name();
    const FieldValue& url = reader.Url();
    const ScanKernels& kernels = reader.Kernels();
    PendingKind pending = PendingKind::None;

    WritePageHead(stream);
    LineClass line;
    while (reader.Next(line)) {
        switch (line) {
        case LineClass::FolderStart:
            WriteEntry(stream, pending, name, url, kernels);
            pending = PendingKind::Folder;
            break;
        case LineClass::LinkStart:
            WriteEntry(stream, pending, name, url, kernels);
            pending = PendingKind::Link;
            break;
        case LineClass::FolderEnd:
            WriteEntry(stream, pending, name, url, kernels);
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
    WriteEntry(stream, pending, name, url, kernels);
    WriteListEnd(stream);
    return !stream.Failed();
}

// The page of source's lines; utf8, if given, is sink's first stage, which
// passes on what it holds once the page is written.
ConvertResult ConvertPage(ByteSource& source, ByteSink& sink, const ConvertProgress& progress, Utf8PageSink* utf8)
{
    HotlistReader reader(source, progress);
    OutputStream stream(sink, BlockSizeFor(source.TotalBytes()));
    const bool written = ConvertLines(reader, stream);
    if (reader.HowItEnded() == HotlistReader::Ending::Cancelled) return ConvertResult::Cancelled;
    if (!written || !stream.Flush() || (utf8 != nullptr && !utf8->Finish())) return ConvertResult::OutputNotWritten;
    if (reader.HowItEnded() == HotlistReader::Ending::ReadFailed) return ConvertResult::InputNotRead;
    return ConvertResult::Ok;
}

enum class ByteOrderMark { None, Utf8, Utf16Le, Utf16Be };

ByteOrderMark FindByteOrderMark(std::string_view start)
{
    if (start.starts_with("\xEF\xBB\xBF")) return ByteOrderMark::Utf8;
    if (start.starts_with("\xFF\xFE")) return ByteOrderMark::Utf16Le;
    if (start.starts_with("\xFE\xFF")) return ByteOrderMark::Utf16Be;
    return ByteOrderMark::None;
}

} // namespace

ConvertResult ConvertStreams(ByteSource& source, ByteSink& sink, const ConvertProgress& progress,
                             const InputEncoding& encoding, EncodingReport* report)
{
    EncodingReport unused;
    EncodingReport& told = report != nullptr ? *report : unused;
    try {
        if (encoding.how == InputEncoding::How::AsBytes) {
            told = {EncodingReport::Source::AsBytes, Encoding::Utf8};
            return ConvertPage(source, sink, progress, nullptr);
        }
        // A byte-order mark says what the input is, whatever was asked.
        bool failed = false;
        std::string start = ReadAhead(source, 3, failed);
        const ByteOrderMark mark = FindByteOrderMark(start);
        std::optional<Encoding> pageEncoding;
        bool utf16 = false;
        if (mark == ByteOrderMark::Utf16Le || mark == ByteOrderMark::Utf16Be) {
            start.erase(0, 2);
            told = {EncodingReport::Source::ByteOrderMark, mark == ByteOrderMark::Utf16Le ? Encoding::Utf16Le : Encoding::Utf16Be};
            utf16 = true;
        } else if (mark == ByteOrderMark::Utf8) {
            // Kept, as it always was: it is part of the line before the first record.
            told = {EncodingReport::Source::ByteOrderMark, Encoding::Utf8};
            pageEncoding = Encoding::Utf8;
        } else if (encoding.how == InputEncoding::How::Given) {
            told = {EncodingReport::Source::Given, encoding.encoding};
            utf16 = IsUtf16(encoding.encoding);
            if (!utf16) pageEncoding = encoding.encoding;
        }
        PrefixedSource prefixed(source, std::move(start), failed);
        std::optional<Utf16Source> decoded;
        if (utf16) {
            decoded.emplace(prefixed, told.encoding == Encoding::Utf16Be);
            pageEncoding = Encoding::Utf8;
        }
        ByteSource& input = decoded ? static_cast<ByteSource&>(*decoded) : prefixed;
        Utf8PageSink page(sink, pageEncoding, encoding.locale);
        const ConvertResult result = ConvertPage(input, page, progress, &page);
        if (!pageEncoding) {
            const EncodingReport::Source how = !page.Guessed() ? EncodingReport::Source::OnlyAscii
                                               : page.ByLocale() ? EncodingReport::Source::Locale
                                                                 : EncodingReport::Source::Guessed;
            told = {how, page.Decided()};
        }
        return result;
    } catch (const std::bad_alloc&) {
        // Only a value is held whole; one too large for memory ends the
        // conversion instead of the program.
        return ConvertResult::NotEnoughMemory;
    }
}
