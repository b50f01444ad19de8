// The swirl1 matte pattern: a plain grid (swirl1Grid) that the engine reads directly,
// with nothing to decode or free.
#include "matte/pattern.h"

const int32_t patternVariant = MATTE_PLAIN;

const uint8_t* patternGrid(void) { return swirl1Grid; }
