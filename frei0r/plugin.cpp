// The one plug-in this library is: compiled with FREI0R_OPERATOR (its operator's
// name) and FREI0R_KIND (the kind record that renders it).
#include "frei0r/plugin.h"

const KindPlugin frei0rPlugin = {FREI0R_OPERATOR, &FREI0R_KIND};
