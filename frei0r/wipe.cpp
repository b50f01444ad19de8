// A matte wipe over the pattern linked into the plug-in, as the operator renders
// it: input 0 copied into the picture first for the pre-filled variant.
#include <mutex>

#include "frei0r/plugin.h"
#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "matte/pattern.h"

// The engine keeps its field matte, and the pattern code its decoded grid, in
// module statics: every use of them holds this lock. The grid is decoded while any
// instance is open.
static std::mutex wipeLock;
static int32_t openInstances = 0;

static int32_t wipeOpen(void** state)
{
    std::lock_guard<std::mutex> hold(wipeLock);
    *state = nullptr;
    if (openInstances == 0 && patternDecode() == nullptr)
        return 1;
    ++openInstances;
    return 0;
}

static void wipeClose(void*)
{
    std::lock_guard<std::mutex> hold(wipeLock);
    if (--openInstances == 0) {
        patternRelease();
        alphaRelease();
    }
}

static int32_t wipePicture(void*, const Frei0rPicture* p, const int32_t* values)
{
    std::lock_guard<std::mutex> hold(wipeLock);
    if (patternVariant == MATTE_PREFILLED)
        yuv8fastcopyregion(&p->input0, &p->out, &p->region);
    return alphaWipe(0, p->span, p->position, &p->input1, &p->input0, &p->out, &p->region,
                     values[0]);
}

const Frei0rKind frei0rWipe = {wipeOpen, wipeClose, wipePicture};
