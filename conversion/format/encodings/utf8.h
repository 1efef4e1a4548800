#pragma once

#include <cstddef>
#include <string_view>

// UTF-8, the page's encoding, for every part that reads or writes it: the
// decoders, the page's last stage, and the command line's messages.

// The length of the longest start of [p, p + count) that is whole UTF-8
// characters: count for valid UTF-8, less where a sequence is not valid or
// is cut by the end.
std::size_t ValidUtf8Length(const char* p, std::size_t count);

// The length of the valid UTF-8 character that text starts with, its code
// point in point; 0 where it starts with no such character (or is empty).
std::size_t Utf8Character(std::string_view text, char32_t& point);

// Writes code point as UTF-8 at out; returns its end.
char* PutUtf8(char* out, char32_t point);
