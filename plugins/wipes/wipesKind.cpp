// A matte wipe over the pattern linked into the plug-in, as the operator renders
// it (input 0 copied into the picture first for the pre-filled variant), with a
// context of the instance's own: its decoded grid and its field matte.
#include <stdlib.h>

#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "kinds/pictureKind.h"
#include "matte/alpha.h"
#include "matte/pattern.h"

static bool wipeOpen(void** state, uint32_t)
{
    MatteContext* context = (MatteContext*)calloc(1, sizeof(MatteContext));
    *state = context;
    if (context == nullptr)
        return false;
    if (patternDecode(context) == nullptr) {
        free(context);
        *state = nullptr;
        return false;
    }
    return true;
}

static void wipeClose(void* state)
{
    MatteContext* context = (MatteContext*)state;
    patternRelease(context);
    alphaRelease(context);
    free(context);
}

static bool wipePicture(void* state, const KindPicture* p, const PluginValues* values)
{
    if (patternVariant == MATTE_PREFILLED)
        yuv8fastcopyregion(&p->input0, &p->out, &p->region);
    return alphaWipe((MatteContext*)state, 0, p->span, p->position, &p->input1, &p->input0, &p->out,
                     &p->region, values->Wipe.direction) == 0;
}

const PictureKind kindWipe = {wipeOpen, wipeClose, wipePicture, nullptr, nullptr};
