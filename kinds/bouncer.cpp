/*
 * Adapts bouncerRender to the PictureKind table without any state, passing input1 ahead of input0
 * and turning its zero for success into true.
 */
#include "transitions/bouncer.h"

#include "kinds/pictureKind.h"

static bool bouncerOpen(void** state, uint32_t)
{
    *state = nullptr;
    return true;
}

static void bouncerClose(void*) { }

static bool bouncerPicture(void*, const KindPicture* p, const PluginValues*)
{
    return bouncerRender(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region) == 0;
}

const PictureKind kindBouncer = {bouncerOpen, bouncerClose, bouncerPicture, nullptr, nullptr};
