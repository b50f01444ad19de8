// The plan of a render: what `render` makes of the job over clips of a shape,
// worked out before anything is rendered. `frame` plans with it too, so a still
// is the frame a render writes.
#pragma once
#include <stdint.h>

#include <string>

#include "fxhost/job/job.h"
#include "fxhost/job/timeline.h"
#include "fxhost/render/framefeed.h"
#include "fxhost/y4m/y4m.h"

// A clip's length for a test picture, which lasts as long as the plan needs it:
// as A, the offset (default 0) and the duration; as B, the duration.
const int64_t kLengthAsNeeded = -2;

struct RenderPlan {
    Timeline timeline;                   // a transition's (and the test pictures' lengths)
    EffectSpan span;                     // an effect's
    int16_t clip[4];                     // --clip in the lines of one field
    int64_t framesA = -1, framesB = -1;  // the clips' lengths; -1 for a stream
};

// The --clip rectangle placed in frames of the clips' shape, the timeline (a
// transition) or the span (an effect) from --duration and --offset at their rate,
// fitted to the clips' lengths (-1 for a stream, kLengthAsNeeded for a test
// picture). Fails with a message for what does not fit.
bool planRender(const Job* job, const Y4mInfo* info, bool transition, int64_t framesA,
                int64_t framesB, const std::string& nameA, const std::string& nameB,
                RenderPlan* plan, std::string* error);
