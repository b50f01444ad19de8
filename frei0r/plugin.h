// A frei0r plug-in of fieldfx: the operator it carries and the kind of picture
// code that renders it (kinds/pictureKind.h). The frei0r entry points (entry.cpp)
// are the same for every plug-in; each plug-in library defines frei0rPlugin once
// (plugin.cpp, compiled with its name and kind).
#pragma once

#include "kinds/pictureKind.h"

extern const KindPlugin frei0rPlugin;
