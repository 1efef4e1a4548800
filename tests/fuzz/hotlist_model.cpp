/*
 * Builds the bookmark page for a hotlist held whole in memory. ModelPage cuts and splits the input
 * into lines, then walks them once: a heading line only marks an entry as pending, field lines
 * fill the name and url, and Entry writes the pending one when the next heading, a '-' line or the
 * end shows that its fields are complete.
 */
#include "hotlist_model.h"

#include <vector>

namespace {

enum class Kind { None, Folder, Link };

std::string Escape(std::string_view value)
{
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

void Entry(std::string& page, Kind kind, const std::string& name, const std::string& url)
{
    if (kind == Kind::Folder) page += "<DT><H3>" + Escape(name) + "</H3>\r\n<DL>\r\n";
    if (kind == Kind::Link) page += "<DT><A HREF=\"" + Escape(url) + "\">" + Escape(name) + "</A>\r\n";
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

std::string ModelPage(std::string_view input)
{
    // 0x1A ends the input; CR bytes vanish wherever they are.
    input = input.substr(0, input.find('\x1A'));
    std::string text;
    for (char c : input)
        if (c != '\r') text += c;

    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        // A feed at the very end starts no further line: "a\nb\n" gives a and b, the same as
        // "a\nb".
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    std::string page =
        "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
        "<TITLE>Bookmarks</TITLE>\r\n<H1>Bookmarks</H1>\r\n<DL>\r\n";
    // name and url outlive the entry they were read for: "#URL" without fields after a link gives
    // that same link again.
    Kind pending = Kind::None;
    std::string name;
    std::string url;
    for (std::string_view line : lines) {
        line = line.substr(0, line.find('\0'));
        // An empty line has to go before substr(1), which throws when asked to start past the end.
        if (line.empty()) continue;
        // The field tests look one byte in, whatever that byte is.
        const std::string_view shifted = line.substr(1);
        if (StartsWith(line, "#FOLDER")) {
            Entry(page, pending, name, url);
            pending = Kind::Folder;
        } else if (StartsWith(line, "#URL")) {
            Entry(page, pending, name, url);
            pending = Kind::Link;
        } else if (StartsWith(shifted, "NAME=")) {
            name = shifted.substr(5);
        } else if (StartsWith(shifted, "URL=")) {
            url = shifted.substr(4);
        } else if (line[0] == '-') {
            Entry(page, pending, name, url);
            page += "</DL>\r\n";
            pending = Kind::None;
        }
    }
    Entry(page, pending, name, url);
    page += "</DL>\r\n";
    return page;
}
