// Raster's descriptor and action entry: a matte wipe over a plain grid, so open
// has nothing to prepare and close only empties the engine's matte cache.
#include "matte/alpha.h"
#include "matte/pattern.h"
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"

#define RASTER_IDENT "$Id: raster.c,v 1.2 1998/02/18 10:30:44 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed.
static const int32_t directionItems[] = {502, 503, 0};
static ChoiceParam direction = {PARAM_CHOICE, 501, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof RASTER_IDENT];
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
    RASTER_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

// The engine divides by the span, so a span of 0 or less fails the render.
static int32_t renderField(const OperatorMessage* message)
{
    TransitionFields t;
    if (transitionBegin(message, SPAN_POSITIVE, &t) != 0)
        return -1;
    int32_t result = alphaWipe(0, message->length, message->position, &t.view1, &t.view0,
                               &t.out, &t.region, direction.value);
    return transitionEnd(&t, result);
}

static int32_t actionEntry(const OperatorMessage* message)
{
    switch (message->type) {
    case OPMSG_CLOSE:
        alphaRelease();
        return 0;
    case OPMSG_RENDER:
        return renderField(message);
    default:
        return 0;
    }
}
