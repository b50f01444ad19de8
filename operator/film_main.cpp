// Film's descriptor and action entry: the one-input effect, with its tone choice
// and three numbers (wear, a spare amount, weave).
#include <stdlib.h>

#include "effects/film.h"
#include "operator/operatorEntry.h"
#include "operator/transitionFlow.h"

#define FILM_IDENT "$Id: film.c,v 1.8 1998/05/12 13:05:33 fxdev Exp $"

static int32_t actionEntry(const OperatorMessage* message);

// Items: colour, grey, and three warm tints.
static const int32_t toneItems[] = {382, 383, 385, 386, 387, 0};
static ChoiceParam tone = {PARAM_CHOICE, 381, 0, toneItems, 0};
static NumberParam wear = {PARAM_NUMBER, 388, 0, 389, 0, 0, 100, 30};
static NumberParam spare = {PARAM_NUMBER, 390, 0, 391, 0, 0, 100, 30};
static NumberParam weave = {PARAM_NUMBER, 392, 0, 393, 0, 0, 100, 0};

// Constant-initialised (see bouncer_main.cpp): no static constructor is made.
static struct {
    OperatorTag pairs[9];
    uint32_t end;
    char ident[sizeof FILM_IDENT];
} descriptor = {
    {
        {OPTAG_00, 0},
        {OPTAG_CLASS, 1},
        {OPTAG_PARAM1, (uintptr_t)&tone},
        {OPTAG_PARAM2, (uintptr_t)&wear},
        {OPTAG_PARAM3, (uintptr_t)&spare},
        {OPTAG_PARAM4, (uintptr_t)&weave},
        {OPTAG_ACTION, (uintptr_t)&actionEntry},
        {OPTAG_IDENT, (uintptr_t)descriptor.ident},
        {OPTAG_0D, 1},
    },
    OPTAG_END,
    FILM_IDENT,
};

extern "C" OperatorTag* GetOperatorInfo(void) { return descriptor.pairs; }

static const char unitName[] = "main";

// The effect ignores the span, so every length renders. A tone value outside the
// item list keeps the colours, like item 0 (filmSettingsFromParams).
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
    filmSettingsFromParams(&settings, (uint32_t)tone.value, wear.value, spare.value, weave.value);
    filmRender(&source, &workView, &region, &settings, message->field & 1);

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
