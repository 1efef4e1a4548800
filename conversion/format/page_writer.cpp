#include "page_writer.h"

namespace {

constexpr PageText kContentType("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
constexpr PageText kTitle("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n");
constexpr PageText kListStart("<DL>\n");
constexpr PageText kListEnd("</DL>\n");
constexpr PageText kFolderStart("<DT><H3>");
constexpr PageText kFolderEnd("</H3>\n<DL>\n");
constexpr PageText kLinkStart("<DT><A HREF=\"");
constexpr PageText kLinkMiddle("\">");
constexpr PageText kLinkEnd("</A>\n");

// Most entries are written after one check for room at their worst.
bool FitsAtOnce(std::size_t valueBytes)
{
    return valueBytes <= OutputStream::kReservedValues;
}

} // namespace

void WritePageHead(OutputStream& stream)
{
    stream.Write(kContentType);
    stream.Write(kTitle);
    stream.Write(kListStart);
}

void WriteEntry(OutputStream& stream, PendingKind kind, const FieldValue& name, const FieldValue& url,
                const ScanKernels& kernels)
{
    switch (kind) {
    case PendingKind::None:
        return;
    case PendingKind::Folder:
        if (FitsAtOnce(name.MostWritten())) {
            char* out = stream.Reserve(kFolderStart.size + name.MostWritten() + kFolderEnd.size);
            out = OutputStream::Put(out, kFolderStart);
            out = OutputStream::Put(out, name, kernels);
            stream.Reserved(OutputStream::Put(out, kFolderEnd));
            return;
        }
        stream.Write(kFolderStart);
        stream.Write(name, kernels);
        stream.Write(kFolderEnd);
        return;
    case PendingKind::Link:
        if (FitsAtOnce(url.MostWritten() + name.MostWritten())) {
            char* out = stream.Reserve(kLinkStart.size + url.MostWritten() + kLinkMiddle.size + name.MostWritten() +
                                       kLinkEnd.size);
            out = OutputStream::Put(out, kLinkStart);
            out = OutputStream::Put(out, url, kernels);
            out = OutputStream::Put(out, kLinkMiddle);
            out = OutputStream::Put(out, name, kernels);
            stream.Reserved(OutputStream::Put(out, kLinkEnd));
            return;
        }
        stream.Write(kLinkStart);
        stream.Write(url, kernels);
        stream.Write(kLinkMiddle);
        stream.Write(name, kernels);
        stream.Write(kLinkEnd);
        return;
    }
}

void WriteListEnd(OutputStream& stream)
{
    stream.Write(kListEnd);
}
