#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.h"

// Real translated text that the encoding model has not seen: the names of
// the world's countries in each language, as Debian's iso-codes package
// ships them (/usr/share/locale/LOCALE/LC_MESSAGES/iso_3166-1.mo, or under
// LOCALE_COUNTRY where a release names the folder so).
namespace real_text {

struct Language {
    const char* locale; // the language's folder under /usr/share/locale
    std::vector<Encoding> encodings; // the legacy encodings its users saved text in
};
const std::vector<Language>& Languages();

// The translated names of the catalogue, in UTF-8, in its order; empty if
// it cannot be read.
std::vector<std::string> CountryNames(std::string_view locale);

// A hotlist of count links in UTF-8, named by names taken in a fixed
// scattered order, with ASCII URLs that say nothing of the language, in
// folders of ten named the same way. Names that encoding lacks a character
// of are passed over.
std::string HotlistOf(const std::vector<std::string>& names, int count, Encoding encoding);

} // namespace real_text
