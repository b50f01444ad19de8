// Film's operator unit: the descriptor from film.def (the one-input effect, with
// its tone choice and three numbers: wear, a spare amount, weave), and the action
// entry.
#include <stdlib.h>

#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"
#include "plugins/film/film.h"

// The records tone, wear, spare and weave.
#define OPERATOR_DECLARATION "plugins/film/film.def"
#define OPERATOR_VALUES FilmValues
#include "operator/defineOperator.h"

static const char unitName[] = "main";

// The operator's Film state: one context, zero at load (so the C library's rand
// gives the random numbers), kept between renders and never released. It has a
// name of its own, not a static one, so that the operator's tests can start it
// afresh.
FilmContext filmOperatorContext;

// The effect ignores the span, so every length renders. A tone value outside the
// item list keeps the colours, like item 0 (filmSettingsFrom).
static int32_t renderField(const OperatorMessage* message)
{
    FieldImage* input0 = opGetField(0, message->position);
    if (input0 == nullptr) {
        loggerMessageString(0x200, 75, unitName, 0x0CE70000, 999);
        return -1;
    }
    uint8_t* work = nullptr;
    if (fieldGeometryValid(input0))
        work = yuv8AllocImage(input0->width, input0->height);
    if (work == nullptr) {
        opFreeImage(input0);
        return -1;
    }
    ImageView source, workView;
    ImageRegion region;
    yuv8ViewInit(&source, input0);
    yuv8ViewInit(&workView, input0);
    workView.pixels = work;
    yuv8RegionInit(&region, input0);

    FilmSettings settings;
    const FilmValues values = operatorValues();
    filmSettingsFrom(&settings, &values);
    filmRender(&filmOperatorContext, &source, &workView, &region, &settings, message->field & 1);

    yuv8PutBack(&workView, input0);
    free(work);
    return opPutField(input0);
}

static int32_t actionEntry(const OperatorMessage* message)
{
    if (message->type == OPMSG_RENDER)
        return renderField(message);
    return 0;  // open, close and unknown types: nothing to do
}
