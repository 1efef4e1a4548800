#pragma once

// Within the Windows port: the bytes of a name that Windows gave in UTF-16.
#include <string>

#include "vcl/system.h"

AnsiString PathOf(const std::wstring& name);
