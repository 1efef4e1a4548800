#pragma once

#include <string>
#include <string_view>

// Builders for the expected bytes of a bookmark page.
namespace page {

inline const std::string kHead =
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\r\n"
    "<TITLE>Bookmarks</TITLE>\r\n"
    "<H1>Bookmarks</H1>\r\n"
    "<DL>\r\n";
inline const std::string kListEnd = "</DL>\r\n";

inline std::string Folder(std::string_view name)
{
    return "<DT><H3>" + std::string(name) + "</H3>\r\n<DL>\r\n";
}

inline std::string Link(std::string_view url, std::string_view name)
{
    return "<DT><A HREF=\"" + std::string(url) + "\">" + std::string(name) + "</A>\r\n";
}

// The whole page around the given entries and list ends.
inline std::string Page(std::string_view body)
{
    return kHead + std::string(body) + kListEnd;
}

} // namespace page
