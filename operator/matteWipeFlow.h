// The action and render of a matte wipe, shared by every wipe: the transition flow
// around the engine, with input 0 copied into the work picture first for the
// pre-filled variant.
#pragma once
#include <stdint.h>

#include "core/operator.h"
#include "plugins/transitionPicture.h"

// The engine divides by the span, so a span of 0 or less fails the render.
constexpr SpanRule matteWipeSpan = SPAN_POSITIVE;

// direction is the value word of the wipe's choice record, read at this render.
int32_t matteWipeRender(const OperatorMessage* message, int32_t direction);

// The action entry's work: open decodes the wipe's pattern (nothing to do for a
// plain grid; a failed decode shows in the renders, which then fail), close frees
// it and then empties the engine's matte cache, render runs matteWipeRender with
// the direction record's value as it is now. Other types do nothing. Returns 0, or
// the render's result.
int32_t wipeAction(const OperatorMessage* message, const ChoiceParam* direction);
