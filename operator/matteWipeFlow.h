// The render of a matte wipe, shared by the seven wipes: the transition flow
// around the engine, with input 0 copied into the work picture first for the
// pre-filled variant.
#pragma once
#include <stdint.h>

#include "operator/operator.h"

// direction is the value word of the wipe's choice record, read at this render.
// The engine divides by the span, so a span of 0 or less fails the render.
int32_t matteWipeRender(const OperatorMessage* message, int32_t direction);
