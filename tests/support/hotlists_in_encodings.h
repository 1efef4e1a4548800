#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.h"

// Hotlists in the encodings that people's old hotlists are in, made at run
// time from Unicode text: each row is a language, its text, and the
// encodings it is written in.
namespace encoded {

struct Language {
    const char* name;
    std::vector<Encoding> encodings;
    std::vector<std::string> names; // link names, in UTF-8
};
const std::vector<Language>& Languages();

// A hotlist of count links, in UTF-8, whose names cycle through names (each
// with its number), in folders of ten.
std::string HotlistOf(const std::vector<std::string>& names, int count = 60);

// text (UTF-8) in encoding: each character as the first byte sequence that
// decodes to it; UTF-16 with its byte-order mark. Only for characters that
// the encoding has.
std::string Encode(std::string_view text, Encoding encoding);

} // namespace encoded
