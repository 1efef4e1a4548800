#pragma once

// The Qt port of vcl/system.h; include that header, not this one.
#include <QObject>
#include <QString>

// Text shown to the user.
using String = QString;

// The base of every component, and of the windows that hold controls.
using TObject = QObject;
