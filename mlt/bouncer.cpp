/*
 * Renders the bouncer transition without keeping state between pictures: open stores null, and
 * bouncerRender's 0 for success becomes true.
 */
#include "transitions/bouncer.h"

#include "mlt/kind.h"

static bool bouncerOpen(void** state)
{
    *state = nullptr;
    return true;
}

static void bouncerClose(void*) { }

static bool bouncerPicture(void*, const MltPicture* p, const PluginValues*)
{
    return bouncerRender(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region) == 0;
}

const MltKind mltBouncer = {bouncerOpen, bouncerClose, bouncerPicture};
