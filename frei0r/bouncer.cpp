#include "transitions/bouncer.h"

#include "frei0r/plugin.h"

static int32_t bouncerOpen(void** state)
{
    *state = nullptr;
    return 0;
}

static void bouncerClose(void*) { }

static int32_t bouncerPicture(void*, const Frei0rPicture* p, const int32_t*)
{
    return bouncerRender(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region);
}

const Frei0rKind frei0rBouncer = {bouncerOpen, bouncerClose, bouncerPicture};
