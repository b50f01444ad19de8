// Raster's descriptor and action entry: a matte wipe over a plain grid, so open
// has nothing to prepare and close only empties the engine's matte cache.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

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

static int32_t actionEntry(const OperatorMessage* message)
{
    return plainWipeAction(message, &direction);
}
