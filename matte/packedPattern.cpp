// The pattern of the packed wipes' template (matte/packedWipe.h): an empty
// grid stream and its record, in slots that fxhost pack-wipe fills, bound to the
// compressed pattern code. Both are writable data, so that the compiler reads
// them from the object and never folds the template's values into the code.
#include "matte/packedWipe.h"

extern uint8_t packedStream[PACKED_STREAM_CAPACITY];
extern PackedPatternSlot packedPattern;

uint8_t packedStream[PACKED_STREAM_CAPACITY] = PACKED_MARK_STREAM;
PackedPatternSlot packedPattern = {PACKED_MARK_PATTERN, {MATTE_GRID_SIZE, 0, packedStream}};

const CompressedPattern* const patternStream = &packedPattern.pattern;
const int32_t patternVariant = MATTE_DECODED;
