// The action entry and render of a matte wipe, shared by the seven wipes: the
// transition flow around the engine, with input 0 copied into the work picture
// first for the pre-filled variant.
#pragma once
#include <stdint.h>

#include "operator/operator.h"

// direction is the value word of the wipe's choice record, read at this render.
// The engine divides by the span, so a span of 0 or less fails the render.
int32_t matteWipeRender(const OperatorMessage* message, int32_t direction);

// The action of a wipe over a plain grid: open prepares nothing, close empties the
// engine's matte cache. direction is the wipe's choice record, read at each render.
int32_t plainWipeAction(const OperatorMessage* message, const ChoiceParam* direction);

// The action of a wipe whose grid is stored compressed: open decodes it (a failed
// decode shows in the renders, which then fail), close frees it and then empties
// the matte cache. In a unit of its own, as only the compressed patterns have a
// decoder to link.
int32_t compressedWipeAction(const OperatorMessage* message, const ChoiceParam* direction);
