#pragma once

#include <optional>

#include "text_encoding.h"

// The legacy encoding of the user's own system, which a guess takes where a
// hotlist's names and URLs cannot tell: on Windows the ANSI code page, which
// a hotlist saved there used; elsewhere that of the language of LC_ALL,
// LC_CTYPE or LANG, the first that is set. None where it names none ("C").
std::optional<Encoding> UserEncoding();
