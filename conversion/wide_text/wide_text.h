#pragma once

// Windows takes and gives text as UTF-16; the program holds it as UTF-8.
// Windows names may hold unpaired surrogates, which UTF-8 cannot spell: they
// are held as the three bytes UTF-8 would give that code point (WTF-8), so
// that every name comes back exactly as it was given, never as another one.
#include <string>

// Exact: well-formed UTF-16 gives plain UTF-8.
std::string Utf8FromWide(const std::wstring& text);
// For text to be shown: bytes that are not UTF-8 in the sense above become
// U+FFFD.
std::wstring WideFromUtf8(const std::string& text);
// For names: false, leaving wide empty, where text is not UTF-8 in the sense
// above, so that no such text can stand for a name it does not spell.
bool WideFromUtf8Exactly(const std::string& text, std::wstring& wide);
// The system's own words for an error code, without the final period and
// line end, as the messages put it after a colon.
std::string SystemMessage(unsigned long error);
