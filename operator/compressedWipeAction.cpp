/*
 * Ties the wipe's grid and matte cache to the operator's life: open decodes the grid, renders draw
 * with it, close releases both.
 */
#include "matte/alpha.h"
#include "matte/pattern.h"
#include "operator/matteWipeFlow.h"

int32_t compressedWipeAction(const OperatorMessage* message, const ChoiceParam* direction)
{
    switch (message->type) {
    case OPMSG_OPEN:
        patternDecode();
        return 0;
    case OPMSG_CLOSE:
        patternRelease();
        alphaRelease();
        return 0;
    case OPMSG_RENDER:
        return matteWipeRender(message, direction->value);
    default:
        return 0;
    }
}
