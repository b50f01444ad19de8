// Bouncer's descriptor and action entry. No parameter: the render runs the
// bouncing picture over the shared transition flow.
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"
#include "transitions/bouncer.h"

#define BOUNCER_IDENT "$Id: bouncer.c,v 1.6 1998/04/06 15:22:08 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Constant-initialised, like every static of an operator unit: the pointer values
// are address constants that land in .data with relocations, so no static
// constructor is made (`objdump -h` on the i386 object shows no .init_array or
// .ctors; the operator static-init test checks it). The identification text
// follows the list's ending zero tag word directly.
static struct {
    OperatorTag pairs[5];
    uint32_t end;
    char ident[sizeof BOUNCER_IDENT];
} descriptor = {
    {
        {OPTAG_00, 0},
        {OPTAG_CLASS, 0},
        {OPTAG_ACTION, (uintptr_t)&actionEntry},
        {OPTAG_IDENT, (uintptr_t)descriptor.ident},
        {OPTAG_0D, 1},
    },
    OPTAG_END,
    BOUNCER_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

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
