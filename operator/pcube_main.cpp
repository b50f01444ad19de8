// The cube's operator unit: the descriptor from pcube.def, and the action entry.
// Its one choice picks the turn.
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"
#include "transitions/pcube.h"

// The record direction: its items are up, right, down, left.
#define OPERATOR_DECLARATION "operator/pcube.def"
#include "operator/defineOperator.h"

// The turn angle divides by the span, so a span of 0 or less fails the render.
// The value is compared unsigned: 4 and up, and negative values, turn down.
static int32_t renderField(const OperatorMessage* message)
{
    TransitionFields t;
    if (transitionBegin(message, SPAN_POSITIVE, &t) != 0)
        return -1;
    pcubeTurn(pcubeTurnFor((uint32_t)direction.value), 0, message->length, message->position,
              &t.view1, &t.view0, &t.out, &t.region, PCUBE_STRENGTH);
    return transitionEnd(&t, 0);
}

static int32_t actionEntry(const OperatorMessage* message)
{
    if (message->type == OPMSG_RENDER)
        return renderField(message);
    return 0;  // open, close and unknown types: nothing to do
}
