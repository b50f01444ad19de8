// Swap1's descriptor and action entry: a matte wipe whose grid is decoded on open
// and freed on close. The engine draws over a copy of input 0 and always runs
// forward: the direction record is in the data but not in the tag list, so the
// host never writes it and its value stays 0.
#include "operator/matteWipeFlow.h"
#include "operator/operatorEntry.h"

#define SWAP1_IDENT "$Id: swap1.c,v 1.3 1998/03/02 09:41:55 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: forward, reversed (never shown).
static const int32_t directionItems[] = {442, 443, 0};
// Kept in the object although nothing names it; the compiler may fold its reads.
__attribute__((used)) static ChoiceParam direction = {PARAM_CHOICE, 441, 0, directionItems, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[5];
    uint32_t end;
    char ident[sizeof SWAP1_IDENT];
} descriptor = {
    {
        {OPTAG_00, 0},
        {OPTAG_CLASS, 0},
        {OPTAG_ACTION, (uintptr_t)&actionEntry},
        {OPTAG_IDENT, (uintptr_t)descriptor.ident},
        {OPTAG_0D, 1},
    },
    OPTAG_END,
    SWAP1_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static int32_t actionEntry(const OperatorMessage* message)
{
    return compressedWipeAction(message, &direction);
}
