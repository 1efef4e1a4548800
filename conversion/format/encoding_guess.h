#pragma once

#include <string_view>

#include "text_encoding.h"

// Guesses which encoding a hotlist's names and URLs are in, from page bytes
// held since the first byte above 0x7F (the page's own text around them is
// ASCII, which every candidate reads alike). complete says whether they run
// to the page's end: otherwise a character cut by the end of what is held is
// not held against an encoding.
//
// Valid UTF-8 is UTF-8. Otherwise each candidate (UTF-8, Shift_JIS, EUC-JP,
// GBK, Big5, EUC-KR, windows-1251, windows-1253 and windows-1252) decodes the
// bytes and is scored by what it makes of them: characters that text in its
// languages is made of count for it, errors and characters that such text
// does not hold count against it. windows-1252 wins unless another scores
// more. The same bytes give the same guess everywhere.
Encoding GuessEncoding(std::string_view held, bool complete);
