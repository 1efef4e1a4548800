/*
 * Derives the encoding afresh on each call, from the Windows code page or the locale variables.
 */
#include "user_encoding.h"

#include <cstdlib>
#include <string_view>

#include "encoding_guess.h"

#ifdef _WIN32
#include <windows.h>
#endif

std::optional<Encoding> UserEncoding()
{
#ifdef _WIN32
    return EncodingForCodePage(GetACP());
#else
    // As setlocale(LC_CTYPE, "") chooses, without changing the process's.
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* const value = std::getenv(name);
        // An empty value counts as unset; the first non-empty one decides alone, so LC_ALL=C keeps
        // LANG from being read.
        if (value != nullptr && *value != '\0') return EncodingForLocale(value);
    }
    return std::nullopt;
#endif
}
