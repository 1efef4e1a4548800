#include "page_writer.h"

void WritePageHead(OutputStream& stream)
{
    stream.Write("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n");
    stream.Write("<TITLE>Bookmarks</TITLE>\n<H1>Bookmarks</H1>\n");
    stream.Write("<DL>\n");
}

void WriteEntry(OutputStream& stream, PendingKind kind, std::string_view name, std::string_view url)
{
    switch (kind) {
    case PendingKind::None:
        return;
    case PendingKind::Folder:
        stream.Write("<DT><H3>");
        stream.WriteEscaped(name);
        stream.Write("</H3>\n<DL>\n");
        return;
    case PendingKind::Link:
        stream.Write("<DT><A HREF=\"");
        stream.WriteEscaped(url);
        stream.Write("\">");
        stream.WriteEscaped(name);
        stream.Write("</A>\n");
        return;
    }
}

void WriteListEnd(OutputStream& stream)
{
    stream.Write("</DL>\n");
}
