#pragma once

// Windows takes and gives text as UTF-16; the program holds it as UTF-8.
#include <string>

std::wstring WideFromUtf8(const std::string& text);
// Unpaired surrogates, which Windows names may hold, become U+FFFD.
std::string Utf8FromWide(const std::wstring& text);
// The system's own words for an error code, without the final period and
// line end, as the messages put it after a colon.
std::string SystemMessage(unsigned long error);
