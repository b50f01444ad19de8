// The cube: its turn item picks the turn, rendered with the operator's
// perspective strength.
#include "transitions/pcube.h"

#include "kinds/pictureKind.h"

static bool cubeOpen(void** state, uint32_t)
{
    *state = nullptr;
    return true;
}

static void cubeClose(void*) { }

// Items: up, right, down, left. The turn writes out's pixels and its scratch into
// input 1's.
static bool cubePicture(void*, const KindPicture* p, const PluginValues* values)
{
    ImageView incoming = p->input1, out = p->out;
    pcubeTurn(pcubeTurnFor((uint32_t)values->Pcube.direction & 3), 0, p->span, p->position,
              &incoming, &p->input0, &out, &p->region, PCUBE_STRENGTH);
    return true;
}

const PictureKind kindPcube = {cubeOpen, cubeClose, cubePicture, nullptr, nullptr};
