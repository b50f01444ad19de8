/*
 * Carries a matte wipe from open to close: open decodes the grid into one static context, each
 * render draws a field from it into a work picture, and close empties it.
 */
#include "operator/matteWipeFlow.h"

#include "imagelib/yuv8fastcopyfulllinedim.h"
#include "matte/alpha.h"
#include "matte/pattern.h"
#include "operator/transitionFlow.h"

// The wipe's state: the decoded grid and the field matte, one context for the
// operator object, empty at load.
static MatteContext context;

int32_t matteWipeRender(const OperatorMessage* message, int32_t direction)
{
    TransitionFields t;
    // transitionBegin has already handed back its fields here, so transitionEnd must not run.
    if (transitionBegin(message, matteWipeSpan, &t) != 0)
        return -1;
    if (patternVariant == MATTE_PREFILLED)
        yuv8fastcopyregion(&t.view0, &t.out, &t.region);
    int32_t result = alphaWipe(&context, 0, message->length, message->position, &t.view1, &t.view0,
                               &t.out, &t.region, direction);
    // Runs for a failed wipe too: it frees the work picture and both inputs, then returns -1.
    return transitionEnd(&t, result);
}

int32_t wipeAction(const OperatorMessage* message, const ChoiceParam* direction)
{
    switch (message->type) {
    case OPMSG_OPEN:
        patternDecode(&context);
        return 0;
    case OPMSG_CLOSE:
        patternRelease(&context);
        alphaRelease(&context);
        return 0;
    case OPMSG_RENDER:
        return matteWipeRender(message, direction->value);
    default:
        return 0;
    }
}
