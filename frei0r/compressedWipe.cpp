// A wipe whose grid is stored compressed: decoded while any instance is open.
#include "frei0r/wipe.h"
#include "matte/alpha.h"
#include "matte/pattern.h"

static int32_t compressedOpen(void** state)
{
    std::lock_guard<std::mutex> hold(*wipeLock());
    *state = nullptr;
    if (*wipeOpenInstances() == 0 && patternDecode() == nullptr)
        return 1;
    ++*wipeOpenInstances();
    return 0;
}

static void compressedClose(void*)
{
    std::lock_guard<std::mutex> hold(*wipeLock());
    if (--*wipeOpenInstances() == 0) {
        patternRelease();
        alphaRelease();
    }
}

const Frei0rKind frei0rCompressedWipe = {compressedOpen, compressedClose, wipeRender};
