// Swirl1's descriptor and action entry: a matte wipe over a plain grid, so open
// has nothing to prepare and close only empties the engine's matte cache.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

#define SWIRL1_IDENT "$Id: swirl1.c,v 1.3 1998/02/24 11:07:02 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed.
static const int32_t directionItems[] = {402, 403, 0};
static ChoiceParam direction = {PARAM_CHOICE, 401, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[6];
    uint32_t end;
    char ident[sizeof SWIRL1_IDENT];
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
    SWIRL1_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static int32_t actionEntry(const OperatorMessage* message)
{
    return plainWipeAction(message, &direction);
}
