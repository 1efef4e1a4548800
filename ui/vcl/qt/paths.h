#pragma once

// Within the Qt port: the bytes of a name that Qt holds as text.
#include <QString>

#include "vcl/system.h"

AnsiString PathOf(const QString& name);
