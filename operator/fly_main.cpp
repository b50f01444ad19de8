// Fly's descriptor and action entry: a matte wipe whose grid is decoded on
// open and freed on close, with the engine's matte cache.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

#define FLY_IDENT "$Id: fly.c,v 1.1 1998/02/11 14:03:27 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed.
static const int32_t directionItems[] = {112, 113, 0};
static ChoiceParam direction = {PARAM_CHOICE, 111, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof FLY_IDENT];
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
    FLY_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static int32_t actionEntry(const OperatorMessage* message)
{
    return compressedWipeAction(message, &direction);
}
