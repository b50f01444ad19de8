// The cube: its turn item picks the turn, rendered with the operator's
// perspective strength.
#include "transitions/pcube.h"

#include "frei0r/plugin.h"

static int32_t cubeOpen(void** state)
{
    *state = nullptr;
    return 0;
}

static void cubeClose(void*) { }

// Items: up, right, down, left. The turn writes out's pixels and its scratch into
// input 1's.
static int32_t cubePicture(void*, const Frei0rPicture* p, const int32_t* values)
{
    ImageView incoming = p->input1, out = p->out;
    pcubeTurn(pcubeTurnFor((uint32_t)values[0] & 3), 0, p->span, p->position, &incoming, &p->input0,
              &out, &p->region, PCUBE_STRENGTH);
    return 0;
}

const Frei0rKind frei0rCube = {cubeOpen, cubeClose, cubePicture};
