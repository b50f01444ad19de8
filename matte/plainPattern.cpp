// The pattern code of every wipe whose grid is stored plain: the engine reads the
// grid bound to the plug-in (patternPlainGrid) directly, and open and close have
// nothing to do.
#include "matte/pattern.h"

const uint8_t* patternGrid(const MatteContext*) { return patternPlainGrid; }

const uint8_t* patternDecode(MatteContext*) { return patternPlainGrid; }

void patternRelease(MatteContext*) { }
