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

void WriteEntry(OutputStream& stream, PendingKind kind, const FieldValue& name, const FieldValue& url)
{
    switch (kind) {
    case PendingKind::None:
        return;
    case PendingKind::Folder:
        if (FitsAtOnce(name.size())) {
            stream.Reserve(kFolderStart.size + name.size() + kFolderEnd.size);
            stream.PutReserved(kFolderStart);
            stream.PutReserved(name);
            stream.PutReserved(kFolderEnd);
            return;
        }
        stream.Write(kFolderStart);
        stream.Write(name);
        stream.Write(kFolderEnd);
        return;
    case PendingKind::Link:
        if (FitsAtOnce(url.size() + name.size())) {
            stream.Reserve(kLinkStart.size + url.size() + kLinkMiddle.size + name.size() + kLinkEnd.size);
            stream.PutReserved(kLinkStart);
            stream.PutReserved(url);
            stream.PutReserved(kLinkMiddle);
            stream.PutReserved(name);
            stream.PutReserved(kLinkEnd);
            return;
        }
        stream.Write(kLinkStart);
        stream.Write(url);
        stream.Write(kLinkMiddle);
        stream.Write(name);
        stream.Write(kLinkEnd);
        return;
    }
}

void WriteListEnd(OutputStream& stream)
{
    stream.Write(kListEnd);
}
