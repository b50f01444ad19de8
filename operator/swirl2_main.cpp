// Swirl2's descriptor and action entry: a matte wipe whose grid is decoded on
// open and freed on close, with the engine's matte cache.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

#define SWIRL2_IDENT "$Id: swirl2.c,v 1.2 1998/02/20 16:15:38 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed.
static const int32_t directionItems[] = {412, 413, 0};
static ChoiceParam direction = {PARAM_CHOICE, 411, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof SWIRL2_IDENT];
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
    SWIRL2_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static int32_t actionEntry(const OperatorMessage* message)
{
    return compressedWipeAction(message, &direction);
}
