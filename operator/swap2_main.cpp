// Swap2's descriptor and action entry: a matte wipe whose grid is decoded on
// open and freed on close, with the engine's matte cache.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

#define SWAP2_IDENT "$Id: swap2.c,v 1.3 1998/03/02 09:42:10 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed.
static const int32_t directionItems[] = {452, 453, 0};
static ChoiceParam direction = {PARAM_CHOICE, 451, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof SWAP2_IDENT];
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
    SWAP2_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static int32_t actionEntry(const OperatorMessage* message)
{
    return compressedWipeAction(message, &direction);
}
