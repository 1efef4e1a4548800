#pragma once

#include <optional>
#include <string_view>

#include "text_encoding.h"

struct EncodingGuess {
    Encoding encoding = Encoding::Utf8;
    // The text left more than one reading plausible, and the user's own
    // encoding was taken.
    bool byLocale = false;
};

// Guesses which encoding a hotlist's names and URLs are in, from page bytes
// held since the first byte above 0x7F (the page's own text around them is
// ASCII, which every candidate reads alike); before is the byte before
// them, the neighbour of the first. complete says whether they run
// to the page's end: otherwise a character cut by the end of what is held is
// not held against an encoding.
//
// Valid UTF-8 is UTF-8. Otherwise every encoding of the Encoding Standard
// that can be read line by line is a candidate, and costs what its reading
// is unlikely to be: a single-byte encoding by the pairs of neighbouring
// letters that the languages it serves have in real text
// (encoding_model.h), a CJK encoding by how common its characters are.
// The cheapest wins; but where the text leaves others within a few bits of
// it, the user's own encoding (localeEncoding, from the locale or the
// system's code page), else windows-1252, is taken if it is among them. The
// same bytes and locale give the same guess everywhere.
EncodingGuess GuessEncoding(std::string_view held, bool complete, std::optional<Encoding> localeEncoding = std::nullopt,
                            char before = ' ');

// The legacy encoding that text in the language of locale (a POSIX locale
// such as "cs_CZ.UTF-8", or a language tag such as "cs-CZ") was saved in;
// none for a locale that names no language with one ("C", "POSIX").
std::optional<Encoding> EncodingForLocale(std::string_view locale);
// The encoding of a Windows ANSI code page; none for one that is not read.
std::optional<Encoding> EncodingForCodePage(unsigned codePage);
