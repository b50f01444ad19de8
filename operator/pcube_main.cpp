// The cube's descriptor and action entry. Its one choice picks the turn.
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"
#include "transitions/pcube.h"

#define PCUBE_IDENT "$Id: pcube.c,v 1.1 1998/01/29 17:48:51 fxdev Exp $"

enum : int32_t { PCUBE_STRENGTH = 200 };

static int32_t actionEntry(const OperatorMessage* message);

// Items: up, right, down, left.
static const int32_t directionItems[] = {1, 3, 5, 7, 0};
static ChoiceParam direction = {PARAM_CHOICE, 331, 1, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof PCUBE_IDENT];
} descriptor = {
    {
        {OPTAG_00, 0},
        {OPTAG_CLASS, 0},
        {OPTAG_PARAM1, (uintptr_t)&direction},
        {OPTAG_ACTION, (uintptr_t)&actionEntry},
        {OPTAG_IDENT, (uintptr_t)descriptor.ident},
        {OPTAG_0D, 1},
    },
    OPTAG_END,
    PCUBE_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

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
