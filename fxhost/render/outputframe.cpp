/*
 * Works out a single output frame from its index without reading a clip, using the same field plan
 * calls as feedNext so that a still matches the render.
 */
#include "fxhost/render/outputframe.h"

void transitionOutputFrame(const Timeline* plan, FieldOrder order, int64_t index,
                           OutputFrame* frame)
{
    *frame = OutputFrame();
    const int64_t k = index - plan->offset;  // the frame of the transition
    if (k < 0) {
        frame->frameA = index;
        return;
    }
    // With offset 10 and duration 5, index 12 mixes A's frame 12 with B's frame 2, and index 15
    // shows B's frame 5 alone.
    frame->frameB = k;
    if (k < plan->duration) {
        frame->frameA = index;
        frame->render = true;
        fieldPlanFrame(order, plan->duration, k, &frame->placement);
    }
}

void effectOutputFrame(const EffectSpan* span, FieldOrder order, int64_t index, OutputFrame* frame)
{
    *frame = OutputFrame();
    frame->frameA = index;
    const int64_t k = index - span->offset;  // the frame of the span
    if (k < 0 || (span->frames >= 0 && k >= span->frames))
        return;
    frame->render = true;
    fieldPlanFrameIn(order, effectSpanLength(span, order), k, &frame->placement);
}

int64_t transitionOutputFrames(const Timeline* plan, int64_t framesB)
{
    return plan->offset < 0 || framesB < 0 ? -1 : plan->offset + framesB;
}
