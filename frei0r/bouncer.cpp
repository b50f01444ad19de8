/*
 * Hands each picture to bouncerRender with input 1 ahead of input 0, keeps no state between
 * pictures, and reports a zero result as success.
 */
#include "transitions/bouncer.h"

#include "frei0r/plugin.h"

static bool bouncerOpen(void** state)
{
    *state = nullptr;
    return true;
}

static void bouncerClose(void*) { }

static bool bouncerPicture(void*, const Frei0rPicture* p, const PluginValues*)
{
    return bouncerRender(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region) == 0;
}

const Frei0rKind frei0rBouncer = {bouncerOpen, bouncerClose, bouncerPicture};
