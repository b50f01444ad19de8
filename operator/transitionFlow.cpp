#include "operator/transitionFlow.h"

#include <stdlib.h>

// The image routines trust the clip rectangle; a host field whose rectangle reaches
// outside the picture would have them read and write outside it.
int32_t fieldGeometryValid(const FieldImage* field)
{
    const int32_t width = field->width, height = field->height;
    const int32_t x = field->clipX, y = field->clipY;
    const int32_t w = field->clipWidth, h = field->clipHeight;
    return width >= 0 && height >= 0 && x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width &&
           y + h <= height;
}

// Every view is addressed with input 0's width and linear indices, so input 1 must
// have the same size.
static int32_t inputsUsable(const OperatorMessage* message, int32_t spanRule,
                            const FieldImage* input0, const FieldImage* input1)
{
    if (spanRule == SPAN_POSITIVE && message->length <= 0)
        return 0;
    return fieldGeometryValid(input0) && input1->width == input0->width &&
           input1->height == input0->height;
}

static int32_t releaseBoth(TransitionFields* t)
{
    opFreeImage(t->input1);
    opFreeImage(t->input0);
    return -1;
}

int32_t transitionBegin(const OperatorMessage* message, int32_t spanRule, TransitionFields* t)
{
    t->input0 = opGetField(0, message->position);
    if (t->input0 == nullptr)
        return -1;
    t->input1 = opGetField(1, message->position);
    if (t->input1 == nullptr) {
        opFreeImage(t->input0);
        return -1;
    }
    if (!inputsUsable(message, spanRule, t->input0, t->input1))
        return releaseBoth(t);
    t->work = yuv8AllocImage(t->input0->width, t->input0->height);
    if (t->work == nullptr)
        return releaseBoth(t);
    yuv8ViewInit(&t->view1, t->input1);
    yuv8ViewInit(&t->view0, t->input0);
    yuv8ViewInit(&t->out, t->input0);
    t->out.pixels = t->work;
    yuv8RegionInit(&t->region, t->input0);
    return 0;
}

int32_t transitionEnd(TransitionFields* t, int32_t result)
{
    yuv8PutBack(&t->out, t->input0);
    free(t->work);
    if (result != 0)
        return releaseBoth(t);
    opFreeImage(t->input1);
    return opPutField(t->input0);
}
