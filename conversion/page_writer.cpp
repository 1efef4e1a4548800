/*
 * Emits the HTML of a bookmark page as fixed markup around escaped names and addresses. The page
 * head opens the outer list, and each folder entry opens a nested one after its heading. The
 * caller therefore owes one WriteListEnd for each folder and one more for the page.
 */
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

} // namespace

void WritePageHead(OutputStream& stream)
{
    stream.Write(kContentType);
    stream.Write(kTitle);
    stream.Write(kListStart);
}

// None writes nothing. The url goes out before the name, as the link's address precedes its text.
void WriteEntry(OutputStream& stream, PendingKind kind, std::string_view name, std::string_view url)
{
    switch (kind) {
    case PendingKind::None:
        return;
    case PendingKind::Folder:
        stream.Write(kFolderStart);
        stream.WriteEscaped(name);
        stream.Write(kFolderEnd);
        return;
    case PendingKind::Link:
        stream.Write(kLinkStart);
        stream.WriteEscaped(url);
        stream.Write(kLinkMiddle);
        stream.WriteEscaped(name);
        stream.Write(kLinkEnd);
        return;
    }
}

void WriteListEnd(OutputStream& stream)
{
    stream.Write(kListEnd);
}
