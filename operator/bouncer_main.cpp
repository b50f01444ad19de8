// Bouncer's operator unit: the descriptor from bouncer.def (no parameter), and an
// action entry whose render runs the bouncing picture over the shared transition
// flow.
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"
#include "transitions/bouncer.h"

#define OPERATOR_DECLARATION "operator/bouncer.def"
#include "operator/defineOperator.h"

// A zero span is left to the routine: it shows the incoming picture then, and no
// integer division is involved.
static int32_t renderField(const OperatorMessage* message)
{
    TransitionFields t;
    if (transitionBegin(message, SPAN_ANY, &t) != 0)
        return -1;
    int32_t result =
        bouncerRender(0, message->length, message->position, &t.view1, &t.view0, &t.out, &t.region);
    return transitionEnd(&t, result);
}

static int32_t actionEntry(const OperatorMessage* message)
{
    if (message->type == OPMSG_RENDER)
        return renderField(message);
    return 0;  // open, close and unknown types: nothing to do
}
