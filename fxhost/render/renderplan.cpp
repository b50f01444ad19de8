/*
 * Fills a RenderPlan step by step: the clip rectangle, the timeline, the lengths, then the fit.
 * The timeline comes before the lengths because kLengthAsNeeded is worked out from it, for an
 * effect too.
 */
#include "fxhost/render/renderplan.h"

bool planRender(const Job* job, const Y4mInfo* info, bool transition, int64_t framesA,
                int64_t framesB, const std::string& nameA, const std::string& nameB,
                RenderPlan* plan, std::string* error)
{
    if (!fieldClip(&job->clip, info->width, info->height, plan->clip, error))
        return false;
    Timeline* t = &plan->timeline;
    if ((transition || framesA == kLengthAsNeeded) &&
        !planTimeline(&job->duration, &job->offset, info->rateNum, info->rateDen, t, error))
        return false;
    // With offset 50 and duration 25, A becomes 75 long and B 25.
    if (framesA == kLengthAsNeeded)
        framesA = (t->offsetGiven ? t->offset : 0) + t->duration;
    if (framesB == kLengthAsNeeded)
        framesB = t->duration;
    plan->framesA = framesA;
    plan->framesB = framesB;
    if (!transition)
        return planEffect(&job->duration, &job->offset, info->rateNum, info->rateDen, framesA,
                          nameA, &plan->span, error);
    return timelineFit(t, framesA, framesB, nameA, nameB, error);
}
