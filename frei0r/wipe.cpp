// A matte wipe over the pattern linked into the plug-in, as the operator renders
// it: input 0 copied into the picture first for the pre-filled variant.
#include "frei0r/wipe.h"

#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "matte/pattern.h"

std::mutex* wipeLock(void)
{
    static std::mutex lock;
    return &lock;
}

int32_t wipeRender(void*, const Frei0rPicture* p, const int32_t* values)
{
    std::lock_guard<std::mutex> hold(*wipeLock());
    if (patternVariant == MATTE_PREFILLED)
        yuv8fastcopyregion(&p->input0, &p->out, &p->region);
    return alphaWipe(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region,
                     values[0]);
}

int32_t* wipeOpenInstances(void)
{
    static int32_t count = 0;
    return &count;
}

static int32_t plainOpen(void** state)
{
    std::lock_guard<std::mutex> hold(*wipeLock());
    *state = nullptr;
    ++*wipeOpenInstances();
    return 0;
}

// The last instance to close empties the matte cache.
static void plainClose(void*)
{
    std::lock_guard<std::mutex> hold(*wipeLock());
    if (--*wipeOpenInstances() == 0)
        alphaRelease();
}

const Frei0rKind frei0rPlainWipe = {plainOpen, plainClose, wipeRender};
